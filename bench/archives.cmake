folvyn_bench(archives DEPS backup bookzip authors store platform model base)
