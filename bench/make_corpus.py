#!/usr/bin/env python3
"""Writes a large Shift_JIS corpus for the converter's benchmark.

  make_corpus.py japanese|english SIZE_MB OUT

japanese: Japanese prose with addresses and the escaped characters.
english:  English prose, where the letter "h" (the start of every address)
          is frequent, with the same addresses and characters.
Lines end in CR LF, as text files made on Windows do.
"""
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


def main():
    kind, size_mb, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    sentences = JAPANESE if kind == "japanese" else ENGLISH
    rng = random.Random(20261220)
    target = size_mb * 1024 * 1024
    # Build a varied block once and repeat it: the text need not be unique,
    # only representative, and this keeps generation fast.
    lines = []
    for _ in range(4000):
        lines.append(" ".join(rng.choice(sentences) for _ in range(rng.randint(1, 4))))
    block = "\r\n".join(lines).encode("cp932") + b"\r\n"
    with open(out, "wb") as f:
        written = 0
        while written < target:
            f.write(block)
            written += len(block)


if __name__ == "__main__":
    main()
