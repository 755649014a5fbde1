// The ball pictures come from a skin container: the engine tests build theirs with the framework
// tests' container writer, compiled in here so the two suites share one writer.
#include "tests/framework/support/skin_container_writer.cpp"
