folvyn_bench(cover DEPS cover lettering fonts imgops)
