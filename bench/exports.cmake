folvyn_bench(exports DEPS exports imgops)
