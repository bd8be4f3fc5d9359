#include <memory>

#include "engine/byte_scan.h"
#include "engine/engine.h"

namespace kestrova {
namespace {

// Large reads keep the number of system calls low; the buffer is the only
// memory that grows with nothing but this constant.
constexpr size_t kReadBlockSize = 128 * 1024;

constexpr unsigned char kCtrlZ = 0x1A;

// Bytes that always need a look: the input rules (CR, Ctrl-Z) and the
// escape table. With links on, "h" may start an address; inside an address
// the bytes that end it, and 0x00, which it does not take.
const StopSet kTextStops{'\r', kCtrlZ, '<', '>', '&', '"', '\n'};
const StopSet kLinkIdleStops{'\r', kCtrlZ, '<', '>', '&', '"', '\n', 'h'};
const StopSet kAddressStops{'\r', kCtrlZ, '<', '>', '&', '"', '\n', ' ', 0x00};

// The body of one page: the source bytes, after the input rules, escaped
// and followed by anchors where links are on.
class Body {
 public:
  Body(PageWriter& out, bool links) : out_(out), links_(links) {}

  // Takes one block of raw source bytes; false once Ctrl-Z ended the source.
  bool Take(const unsigned char* data, size_t size) {
    const unsigned char* end = data + size;
    while (data < end) {
      data += CopyPlainRun(data, static_cast<size_t>(end - data));
      if (data == end) break;
      if (!TakeByte(*data++)) return false;
    }
    return true;
  }

  void Finish() {
    if (links_ && detector_.state == kLinkInAddress) {
      FlushPendingLink(detector_, out_);
    }
  }

 private:
  // Copies the bytes before the next one that needs a look, with the effect
  // TakeByte would have on each of them.
  size_t CopyPlainRun(const unsigned char* data, size_t size) {
    size_t run = 0;
    if (!links_) {
      run = kTextStops.RunLength(data, size);
    } else if (detector_.state == kLinkIdle) {
      run = kLinkIdleStops.RunLength(data, size);
    } else if (detector_.state == kLinkInAddress) {
      size_t room = kMaxAddressTail - detector_.address_tail.size();
      run = kAddressStops.RunLength(data, size < room ? size : room);
      detector_.address_tail.append(reinterpret_cast<const char*>(data), run);
    }
    out_.Put(data, run);
    return run;
  }

  // One source byte through the input rules, the detector and the escape
  // table; false when it ends the source.
  bool TakeByte(unsigned char byte) {
    if (byte == '\r') return true;
    if (byte == kCtrlZ) return false;
    if (links_) FeedLinkDetector(detector_, byte, out_);
    out_.PutEscaped(&byte, 1);
    return true;
  }

  PageWriter& out_;
  const bool links_;
  LinkDetector detector_;
};

void WriteHeader(PageWriter& out, const DocumentOptions& options) {
  out.Put("<HTML>\r\n<HEAD>\r\n<TITLE>");
  out.Put(options.title_markup);
  out.Put("</TITLE>\r\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; CHARSET=");
  out.Put(options.charset);
  out.Put("\">\r\n</HEAD>\r\n<BODY>\r\n<PRE>\r\n<FONT SIZE=\"3\">\r\n");
}

void WriteFooter(PageWriter& out) {
  out.Put("\r\n</FONT>\r\n</PRE>\r\n</BODY>\r\n</HTML>");
}

}  // namespace

DocumentStatus WriteHtmlDocument(ByteSource& source, ByteSink& sink,
                                 const DocumentOptions& options) {
  PageWriter out(sink);
  WriteHeader(out, options);

  Body body(out, options.links);
  auto block = std::make_unique<unsigned char[]>(kReadBlockSize);
  bool read_failed = false;
  for (;;) {
    ReadResult read = source.Read(block.get(), kReadBlockSize);
    if (read.failed) read_failed = true;
    if (read.size == 0 || !body.Take(block.get(), read.size)) break;
    if (out.Failed()) break;  // nothing more can reach the page
  }
  body.Finish();
  WriteFooter(out);

  if (!out.Flush()) return DocumentStatus::kWriteFailed;
  if (read_failed) return DocumentStatus::kReadFailed;
  return DocumentStatus::kOk;
}

}  // namespace kestrova
