// What a process does once (reading a setting on its first log line, its start-up, its instance name, its
// exit) is tested in a fresh process: GoogleTest starts this test program again for the current test alone
// (the "threadsafe" death-test style) and runs the statement there, so nothing that the tests before it left
// in the process is seen. The child runs the test from its start up to the statement.
//
// EXPECT_IN_FRESH_PROCESS(statements...): the statements run in the child and must end without a failed
// expectation; the child's failures are printed with its output and fail the test through its exit code.
// EXPECT_EXIT_IN_FRESH_PROCESS(code, regex, statements...): the statements must end the child with that exit
// code, its standard error matching the regex.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#define EXPECT_EXIT_IN_FRESH_PROCESS(code, regex, ...)                          \
  do {                                                                          \
    GTEST_FLAG_SET(death_test_style, "threadsafe");                             \
    auto hoFreshProcessBody = [&]() { __VA_ARGS__; };                           \
    EXPECT_EXIT(hoFreshProcessBody(), ::testing::ExitedWithCode(code), regex);  \
  } while (0)

#define EXPECT_IN_FRESH_PROCESS(...)                                            \
  do {                                                                          \
    GTEST_FLAG_SET(death_test_style, "threadsafe");                             \
    auto hoFreshProcessBody = [&]() { __VA_ARGS__; };                           \
    EXPECT_EXIT(                                                                \
        {                                                                       \
          hoFreshProcessBody();                                                 \
          std::fflush(stdout);                                                  \
          std::exit(::testing::Test::HasFailure() ? 1 : 0);                     \
        },                                                                      \
        ::testing::ExitedWithCode(0), "");                                      \
  } while (0)
