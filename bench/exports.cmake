folvyn_bench(exports DEPS exports pdfout imgops covercmd store)
