folvyn_bench(catalog DEPS store platform model base)
