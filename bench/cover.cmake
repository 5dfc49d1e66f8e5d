folvyn_bench(cover DEPS coverdraw cover lettering fonts imgops exports)
