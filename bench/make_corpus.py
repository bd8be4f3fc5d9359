#!/usr/bin/env python3
"""Writes the Shift_JIS corpora of the converter's benchmark.

  make_corpus.py japanese|english|lines SIZE_MB OUT
  make_corpus.py small COUNT OUT_DIR

japanese: Japanese prose with addresses and the escaped characters.
english:  English prose, where the letter "h" (the start of every address)
          is frequent, with the same addresses and characters.
lines:    short lines (about 40 bytes) with quotes and ampersands, as in
          lists and tables exported as text: one byte in seven is a quote or
          an ampersand.
small:    COUNT notes of 40 bytes to 2 KB, in OUT_DIR, named 00000.txt on.
Lines end in CR LF, as text files made on Windows do.
"""
import os
import random
import sys

JAPANESE = [
    "今日は良い天気ですね。", "会議の資料を確認してください。",
    "詳しくは http://example.com/docs/index.html をご覧ください。",
    "価格は <税込> で 1,000 円 & 送料無料です。", "「表示」と「能力」のソフト。",
    "彼は \"大丈夫\" と言った。", "東京都千代田区", "明日の予定を教えてください。",
    "ファイルを保存しました。", "http://example.jp/検索?q=日本語&lang=ja",
]
ENGLISH = [
    "The hour had come, and she thought through the whole of it.",
    "He saw the ship that had reached the harbour with the high tide.",
    "See http://example.com/the/path/here for the rest of the chapter.",
    "Which path?\" he asked, \"the one with the <hedge> & the hill?\"",
    "Those who hesitate have nothing; those who hurry have their share.",
    "Throughout the night the hounds howled, hungry and harsh.",
]
FIELDS = ["\"Smith & Sons\"", "\"東京都\"", "田中", "2026-12-20", "1,280",
          "R&D", "\"大阪 & 京都\"", "0.5", "完了", "\"say \"\"hi\"\"\"", "未定",
          "営業部", "42"]


def lines_of(kind, rng):
    """A varied set of lines, in the manner of the corpus."""
    if kind == "lines":
        return [",".join(rng.choice(FIELDS) for _ in range(rng.randint(3, 6)))
                for _ in range(4000)]
    sentences = JAPANESE if kind == "japanese" else ENGLISH
    return [" ".join(rng.choice(sentences) for _ in range(rng.randint(1, 4)))
            for _ in range(4000)]


def write_large(kind, size_mb, out):
    rng = random.Random(20261220)
    # Build a varied block once and repeat it: the text need not be unique,
    # only representative, and this keeps generation fast.
    block = "\r\n".join(lines_of(kind, rng)).encode("cp932") + b"\r\n"
    target = size_mb * 1024 * 1024
    with open(out, "wb") as f:
        written = 0
        while written < target:
            f.write(block)
            written += len(block)


def write_small(count, out_dir):
    rng = random.Random(20261220)
    text = ("\r\n".join(lines_of("japanese", rng) + lines_of("english", rng))
            .encode("cp932"))
    os.makedirs(out_dir, exist_ok=True)
    for n in range(count):
        size = rng.randint(40, 2048)
        start = rng.randint(0, len(text) - size)
        with open(os.path.join(out_dir, f"{n:05d}.txt"), "wb") as f:
            f.write(text[start:start + size])


def main():
    kind, amount, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    if kind == "small":
        write_small(amount, out)
    else:
        write_large(kind, amount, out)


if __name__ == "__main__":
    main()
