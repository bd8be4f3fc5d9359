// The least any converter can do: read the source in 1 MiB blocks, the
// fastest size measured, and write a file as large as its page, from the
// same buffer, without looking at a byte. The benchmark measures the
// converter against it. The block is the floor's own, whatever the
// converter reads in, so that a converter made slower by its block size
// shows as slower; the buffer starts at a page, as the converter's do,
// where the system copies fastest, so that a converter made slower by
// its buffers' places shows too.
//
//   floor SOURCE OUT PAGE_SIZE
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

namespace {

constexpr size_t kBlock = 1024 * 1024;
constexpr std::align_val_t kPage{4096};

struct AlignedDelete {
  void operator()(unsigned char* data) const { ::operator delete[](data, kPage); }
};

bool WriteAll(int fd, const unsigned char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: floor SOURCE OUT PAGE_SIZE\n");
    return 2;
  }
  int in = open(argv[1], O_RDONLY);
  int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0) {
    std::perror("floor: open");
    return 1;
  }
  off_t source_size = lseek(in, 0, SEEK_END);
  lseek(in, 0, SEEK_SET);
  const double page_size = std::strtod(argv[3], nullptr);
  const double growth = source_size > 0 ? page_size / source_size : 0;

  // Each block is written grown by the page's ratio, so the writes keep
  // pace with the reads as the converter's do; the buffer holds the
  // largest grown block.
  size_t capacity = kBlock * (static_cast<size_t>(growth) + 2);
  std::unique_ptr<unsigned char[], AlignedDelete> buffer(
      static_cast<unsigned char*>(::operator new[](capacity, kPage)));
  size_t read_total = 0, written = 0;
  for (;;) {
    ssize_t n = read(in, buffer.get(), kBlock);
    if (n < 0) {
      std::perror("floor: read");
      return 1;
    }
    read_total += static_cast<size_t>(n);
    size_t due = n == 0 ? static_cast<size_t>(page_size)
                        : static_cast<size_t>(read_total * growth);
    if (due > static_cast<size_t>(page_size)) due = static_cast<size_t>(page_size);
    while (written < due) {
      size_t take = due - written < capacity ? due - written : capacity;
      if (!WriteAll(out, buffer.get(), take)) {
        std::perror("floor: write");
        return 1;
      }
      written += take;
    }
    if (n == 0) break;
  }
  if (close(out) != 0) {
    std::perror("floor: close");
    return 1;
  }
  close(in);
  return 0;
}
