// Loads the customer-service library, binds it to the service host given as the first argument
// with a callback registered (so that its thread waits on a notice request) and returns from main:
// the process must end at once, its thread with it. Exit status 0 when the library bound.
#include <chrono>
#include <cstdio>
#include <thread>

#include "tests/plugin/LumichatApi.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  lumichat::Api api;
  if (!api.Load(argv[1])) return 3;
  if (!api.init(argv[2], "10000001", "VIPkefu", "42", "tester01", "317", "s", "3", "0", "cs")) {
    return 4;
  }
  api.ongetlok(+[](const char*) -> int32_t { return 1; });
  // Long enough for the notice thread to be waiting on its request.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::puts("bound");
  return 0;
}
