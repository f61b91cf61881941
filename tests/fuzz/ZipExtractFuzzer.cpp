// libFuzzer target: one archive through ExtractZipToFolder into a base folder deep inside a
// temporary tree. Besides the sanitizers' findings it stops on anything created outside the base
// folder and on any symbolic link inside it.
//
// Build it with clang (the regular g++ build leaves it out), instrumenting the system's code:
//   CC=clang CXX=clang++ cmake -S . -B /tmp/mrvq-fuzz -G Ninja -DMRVQ_GTK=OFF -DMRVQ_BENCH=OFF \
//       -DMRVQ_SANITIZE=address,undefined,fuzzer-no-link
//   ninja -C /tmp/mrvq-fuzz mrvq_zip_fuzzer
// Run it, here for ten minutes, from the seeds and with the dictionary of this folder:
//   mkdir -p /tmp/mrvq-zip-corpus
//   /tmp/mrvq-fuzz/tests/fuzz/mrvq_zip_fuzzer -max_total_time=600 -timeout=30 -max_len=2200000 \
//       -dict=tests/fuzz/zip.dict /tmp/mrvq-zip-corpus tests/fuzz/seeds
// (-max_len keeps the 2 MB seed whole; libFuzzer otherwise cuts inputs at 1 MiB.)
// Each output file is limited to 1 MiB so that archives that inflate enormously stay quick. The
// seeds include an archive of 2 MB whose end record claims more entries than its central
// directory holds; its extraction must stay linear in its size.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "package/ZipExtract.h"

namespace {

namespace fs = std::filesystem;

std::string gRoot;     // the temporary tree's parent: the input archive and the tree
std::string gTree;     // everything an extraction could reach by mistake
std::string gBase;     // where entries belong
std::string gArchive;  // the input, outside the tree
rlimit gFileLimit{};   // the output file size limit while extracting; none while writing the input
rlimit gNoFileLimit{};

void RemoveRoot() {
  std::error_code ec;
  fs::remove_all(gRoot, ec);
}

[[noreturn]] void Escape(const std::string& what) {
  std::fprintf(stderr, "zip extraction escaped its base folder: %s\n", what.c_str());
  std::abort();
}

void CheckTree() {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(gTree, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const std::string rel = it->path().lexically_relative(gTree).string();
    if (rel == "a" || rel == "a/b" || rel == "a/b/base") continue;
    if (!rel.starts_with("a/b/base/")) Escape(rel);
    if (it->is_symlink()) Escape("a link: " + rel);
  }
  if (ec) Escape("the tree cannot be listed: " + ec.message());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern = fs::temp_directory_path().string() + "/mrvq-zip-fuzz-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  gRoot = pattern;
  gTree = gRoot + "/tree";
  gBase = gTree + "/a/b/base/";
  gArchive = gRoot + "/input.zip";
  fs::create_directories(gBase);
  std::atexit(RemoveRoot);
  ::signal(SIGXFSZ, SIG_IGN);
  ::getrlimit(RLIMIT_FSIZE, &gNoFileLimit);
  gFileLimit = gNoFileLimit;
  gFileLimit.rlim_cur = 1 << 20;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(gArchive, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // The limit holds only while extracting, so inputs larger than it (the seeds hold an archive
  // of 2 MB) still reach the extraction whole.
  ::setrlimit(RLIMIT_FSIZE, &gFileLimit);
  ExtractZipToFolder(gBase, gArchive);
  ::setrlimit(RLIMIT_FSIZE, &gNoFileLimit);
  CheckTree();
  std::error_code ec;
  fs::remove_all(gBase, ec);
  fs::create_directories(gBase, ec);
  return 0;
}
