// Runs files through a fuzz harness body without libFuzzer: the regression
// inputs and seeds on every test run, or any file found by a long run.
// Usage: <harness>_replay FILE_OR_DIR...   Fails if an input takes 1 s or more
// of the process's own CPU time (so a loaded machine does not fail it), or the
// process peak grows past 256 MB.
#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

static std::vector<std::string> Inputs(const std::string& path) {
  std::vector<std::string> out;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return out;
  if (!S_ISDIR(st.st_mode)) return {path};
  if (DIR* d = opendir(path.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name[0] != '.') out.push_back(path + "/" + name);
    }
    closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

static long PeakKb() {
  rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

int main(int argc, char** argv) {
  // Paths are read before the harness moves into its scratch folder.
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 1; i < argc; i++) {
    std::vector<std::string> found = Inputs(argv[i]);
    if (found.empty()) fprintf(stderr, "replay: nothing to read at %s\n", argv[i]);
    for (const std::string& f : found) {
      std::string bytes;
      if (FILE* fp = fopen(f.c_str(), "rb")) {
        char buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, fp)) > 0) bytes.append(buf, n);
        fclose(fp);
      }
      files.push_back({f, bytes});
    }
  }
  if (files.empty()) return 1;
  LLVMFuzzerInitialize(&argc, &argv);
  long base_kb = PeakKb();
  int bad = 0;
  for (const auto& f : files) {
    timespec t0, t1;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t0);
    LLVMFuzzerTestOneInput((const uint8_t*)f.second.data(), f.second.size());
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t1);
    double s = (t1.tv_sec - t0.tv_sec) + (t1.tv_nsec - t0.tv_nsec) / 1e9;
    long peak_mb = (PeakKb() - base_kb) / 1024;
    fprintf(stderr, "%-60s %7zu bytes %8.4f s  peak +%ld MB\n", f.first.c_str(), f.second.size(), s,
            peak_mb);
    if (s >= 1.0 || peak_mb >= 256) {
      fprintf(stderr, "replay: %s is over 1 s or 256 MB\n", f.first.c_str());
      bad = 1;
    }
  }
  fprintf(stderr, "replay: %zu inputs, peak %ld MB\n", files.size(), PeakKb() / 1024);
  return bad;
}
