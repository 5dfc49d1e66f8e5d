folvyn_bench(page_art DEPS mono textout)
