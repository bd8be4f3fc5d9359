#!/usr/bin/env python3
"""Writes the document fuzzer's seed inputs into a folder.

Each seed is two control bytes followed by the source. The first: bit 0
links; bit 1, with links in the after style, https; bits 2-7 the read
pattern, 0-31 fixed blocks of 1 to 32 bytes, 32-47 one block, 48-63 varying
blocks and then a read failure. The second: bit 0 the charset detected;
bit 1, with links, the inline link style; bit 2 the source offers
positioned reads, as a regular file does; bit 3, with the charset given,
the name "sjis" in place of "EUC-JP"; the others 0.
"""
import os
import sys

LINKS = 1
HTTPS = 2
ONE_BLOCK = 32
VARYING_THEN_FAIL = 48
DETECT_CHARSET = 1
INLINE = 2
READS_AT = 4
SJIS_NAME = 8


def control(pattern, links=True, https=False, detect=False, inline=False, reads_at=False,
            sjis_name=False):
    return bytes([(pattern << 2) | (LINKS if links else 0) | (HTTPS if https else 0),
                  (DETECT_CHARSET if detect else 0) | (INLINE if inline else 0)
                  | (READS_AT if reads_at else 0) | (SJIS_NAME if sjis_name else 0)])


def fixed_blocks(size):
    return size - 1


def block_edge_source(block):
    """Addresses whose prefix and end fall on every offset of a block edge."""
    lines = []
    for pad in range(block + 1):
        lines.append(b"x" * pad + b"http:/a<&\"b> end\r\n")
        lines.append(b"y" * pad + b"hhttp:/q\x00r\n")
        lines.append(b"z" * pad + b"https:/s httpsx https:/t\r\n")
    return b"".join(lines)


def inline_edge_source(block):
    """Inline addresses, their trailing characters and their ends on every
    offset of a block edge."""
    lines = []
    for pad in range(block + 1):
        lines.append(b"x" * pad + b"(http://a/(b)c).\r\n")
        lines.append(b"y" * pad + "詳しくはhttps://e/d/を見て。".encode("cp932") + b"\n")
        lines.append(b"z" * pad + "詳しくはhttps://e/d/を見て。".encode() + b"\n")
        lines.append(b"w" * pad + b"h\rttps:\r//q?a=1&b=[2]]' http:// https://.\x00\n")
    return b"".join(lines)


def www_edge_source(block):
    """Addresses without a scheme, and the characters before them, on every
    offset of a block edge: Shift_JIS characters whose second byte is a
    letter, glued words, a CR inside the prefix."""
    lines = []
    for pad in range(block + 1):
        lines.append(b"x" * pad + "サイトwww.a.jp Ｘww.b.jp Ｉwww.c.jp".encode("cp932") + b"\r\n")
        lines.append(b"y" * pad + b"(www.d.e) awww.f.g w\rww.h.i www.j www.k.l.\n")
        lines.append(b"z" * pad + "詳細はwww.m.jp/aを参照".encode() + b"\n")
    return b"".join(lines)


def seeds():
    for block in range(1, 18):
        source = block_edge_source(block)
        yield f"edges-{block}", control(fixed_blocks(block)) + source
        yield f"edges-{block}-nolinks", control(fixed_blocks(block), False) + source
        yield f"edges-{block}-https", control(fixed_blocks(block), https=True) + source
        yield f"edges-{block}-inline", control(fixed_blocks(block), inline=True) + source
        yield (f"inline-edges-{block}",
               control(fixed_blocks(block), inline=True) + inline_edge_source(block))
        yield (f"www-edges-{block}",
               control(fixed_blocks(block), inline=True) + www_edge_source(block))
        yield (f"www-edges-{block}-sjis-name",
               control(fixed_blocks(block), inline=True, sjis_name=True) + www_edge_source(block))
        yield (f"www-edges-{block}-detected",
               control(fixed_blocks(block), inline=True, detect=True) + www_edge_source(block))
    long_line = b"a" * 40
    for name, prefix in [("cr-h", b"h\rttp:/"), ("cr-ht", b"ht\rtp:/"),
                         ("cr-htt", b"htt\rp:/"), ("cr-http", b"http\r:/"),
                         ("cr-colon", b"http:\r/"), ("cr-https-s", b"http\rs:/"),
                         ("cr-https-colon", b"https\r:/"), ("cr-https-slash", b"https:\r/")]:
        source = long_line + prefix + b"addr " + long_line + b"\r\n"
        yield name, control(ONE_BLOCK) + source
        yield name + "-blocks-16", control(fixed_blocks(16)) + source
        yield name + "-https", control(ONE_BLOCK, https=True) + source
    # Lines long enough that the scanner reads the addresses as vectors.
    long_lines = (b"v" * 100 + b" https:/x " + b"w" * 100 + b" http:/y https\r:/z\r\n") * 4
    yield "vectors-https", control(ONE_BLOCK, https=True) + long_lines
    for tail in (63, 64, 65, 65535, 65536, 65537):
        source = b"see http:/" + b"t" * tail + b" after\n"
        yield f"tail-{tail}", control(ONE_BLOCK) + source
        yield f"tail-{tail}-varying", control(VARYING_THEN_FAIL) + source
        source = b"see https:/" + b"t" * tail + b" after\n"
        yield f"tail-{tail}-https", control(ONE_BLOCK, https=True) + source
    for tail in (63, 64, 65, 65535, 65536, 65537):
        source = b"see https://" + b"t" * (tail - 1) + b". after\n"
        yield f"inline-tail-{tail}", control(ONE_BLOCK, inline=True) + source
        yield f"inline-tail-{tail}-varying", control(VARYING_THEN_FAIL, inline=True) + source
    yield "ctrl-z", control(VARYING_THEN_FAIL) + b"http:/a\x1ahttp:/b\n"
    yield "inline-ctrl-z", control(VARYING_THEN_FAIL, inline=True) + b"http://a).\x1ahttp://b\n"
    yield "inline-end", control(fixed_blocks(2), inline=True) + b"go http://"
    yield "empty-fail", control(VARYING_THEN_FAIL)
    yield "sjis", control(fixed_blocks(3)) + "表示 http:/ソフト|能 end".encode("cp932")
    # The charset detected: sources that show UTF-8 and sources that do not,
    # each side of every rule, read whole and in small blocks.
    memo = "メモ".encode()
    for name, source in [("utf8", b"see http:/" + memo + b" <b>\r\n"),
                         ("utf8-bom", b"\xef\xbb\xbfplain http:/x\n"),
                         ("utf8-cut", b"ascii " + memo[:4]),
                         ("utf8-four-cut", b"x \xf0\x9f\x98"),
                         ("utf8-c2-80", b"\xc2\x80 end"),
                         ("not-utf8-f5", b"\xf5\x80\x80\x80 end"),
                         ("not-utf8-overlong", b"\xe0\x80\xaf end"),
                         ("not-utf8-surrogate", b"\xed\xa0\x80 end"),
                         ("not-utf8-beyond", b"\xf4\x90\x80\x80 end"),
                         ("ascii", b"plain <ascii> & \"text\" http:/x\r\n"),
                         ("sjis", "表示 http:/ソフト".encode("cp932"))]:
        yield "charset-" + name, control(ONE_BLOCK, detect=True) + source
        yield f"charset-{name}-blocks-1", control(fixed_blocks(1), detect=True) + source
        yield f"charset-{name}-varying", control(VARYING_THEN_FAIL, https=True, detect=True) + source
    # An ASCII start longer than the small target's window (64 bytes), then
    # the bytes the look past it finds: from a stream and from a file.
    ascii = b"plain ascii http:/x " * 4
    for name, later in [("utf8", memo + b" end"),
                        ("utf8-cut-by-end", memo[:5]),
                        ("sjis", "表示".encode("cp932")),
                        ("ctrl-z", b"\x1a" + memo),
                        ("beyond-look", b"x" * 64 * 16 + memo)]:
        for reads_at in (False, True):
            kind = "file" if reads_at else "stream"
            yield (f"charset-later-{name}-{kind}",
                   control(fixed_blocks(7), detect=True, reads_at=reads_at) + ascii + later)
    # A character cut by the small target's window, and by the edge of the
    # stretch the look decides on: completed past the edge, broken there,
    # or cut by the source's end.
    for name, edge in [("completed", memo[:3] + b" end"),
                       ("broken", memo[:2] + b"x end"),
                       ("ended", memo[:2])]:
        yield f"charset-cut-{name}", control(fixed_blocks(1), detect=True) + b"x" * 63 + edge
        yield (f"charset-later-cut-{name}",
               control(fixed_blocks(1), detect=True, reads_at=True)
               + ascii + memo + b"y" * 57 + edge)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds():
        with open(os.path.join(folder, name), "wb") as seed:
            seed.write(data)


if __name__ == "__main__":
    main()
