// Carries the tests' precompiled Qt header.
