folvyn_bench(lettering DEPS lettering cover fonts)
