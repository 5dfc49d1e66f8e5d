folvyn_bench(imaging DEPS imgops frontmatter)
