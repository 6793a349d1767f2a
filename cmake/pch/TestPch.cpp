// Compiles the test header once; the test programs reuse it.
