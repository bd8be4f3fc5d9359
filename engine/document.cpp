#include <memory>

#include "engine/byte_scan.h"
#include "engine/engine.h"
#include "engine/escape.h"

namespace kestrova {
namespace {

// Large reads keep the number of system calls low. With the page buffer this
// is nearly all the memory a conversion takes, whatever the source's size.
constexpr size_t kReadBlockSize = 1024 * 1024;

constexpr unsigned char kCtrlZ = 0x1A;

// Bytes that always need a look: the input rules (CR, Ctrl-Z) and the
// escape table. With links on, an "h" that may start an address: one that
// is followed by "t", or by a CR, which is dropped and so may hide a "t".
// Inside an address, the bytes that end it, and 0x00, which it does not take.
using TextStops = StopBytes<'\r', kCtrlZ, '<', '>', '&', '"', '\n'>;
using AddressLead = LeadByte<'h', 't', '\r'>;
using AddressStops = StopBytes<'\r', kCtrlZ, '<', '>', '&', '"', '\n', ' ', 0x00>;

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
    if (size > out_.Room()) size = out_.Room();
    size_t run = 0;
    if (!links_) {
      run = CopyRun<TextStops>(data, size, out_.Cursor());
    } else if (detector_.state == kLinkIdle) {
      run = CopyRun<TextStops, AddressLead>(data, size, out_.Cursor());
    } else if (detector_.state == kLinkInAddress) {
      size_t room = kMaxAddressTail - detector_.address_tail.size();
      run = CopyRun<AddressStops>(data, size < room ? size : room, out_.Cursor());
      detector_.address_tail.append(reinterpret_cast<const char*>(data), run);
    }
    out_.Advance(run);
    return run;
  }

  // One source byte through the input rules, the detector and the escape
  // table; false when it ends the source.
  bool TakeByte(unsigned char byte) {
    if (byte == '\r') return true;
    if (byte == kCtrlZ) return false;
    if (links_) FeedLinkDetector(detector_, byte, out_);
    std::string_view escaped = EscapeOf(byte);
    if (escaped.empty()) {
      out_.Put(byte);
    } else {
      out_.Put(escaped);
    }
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
