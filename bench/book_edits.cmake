folvyn_bench(book_edits DEPS commands app json imgops)
