// The converter's messages in the user's language: Japanese where the user's
// language is Japanese and the catalogue has the message, English
// otherwise.
//
// A message is marked where the code has it, for xgettext to find
// (scripts/message-template.sh): _("text") where it is used at once, and
// N_("text") where it is kept (in a table, a constant) to be looked up with
// Translate where it is used. po/ja.po holds the Japanese texts.
//
// Offers
//   - SetUpMessages: takes the user's language, once, before any message;
//   - Translate, _ and N_: a message in that language;
//   - Format: a message with its %s filled in;
//   - WriteMessage: text on a stream, as the stream's reader reads it.
//
// On POSIX through gettext: the language as gettext reads it from LANGUAGE,
// LC_ALL, LC_MESSAGES and LANG, the catalogues where the install puts them
// relative to the program (messages_posix.cpp). On Windows by the user's UI
// language: the Japanese catalogue is a resource of kestrova.exe, its texts
// taken in the ANSI code page like every other string of the program, and a
// console is written in UTF-16 (messages_win32.cpp).
#ifndef KESTROVA_MESSAGES_MESSAGES_H_
#define KESTROVA_MESSAGES_MESSAGES_H_

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kestrova {

// Takes the user's language for the messages. On POSIX it also takes the
// locale's character set (LC_CTYPE), in which gettext and strerror give
// their texts, and nothing else of the locale: figures keep their ".".
void SetUpMessages();

// message in the user's language; message itself where there is no
// translation. Before SetUpMessages, always message itself.
const char* Translate(const char* message);

// message with each "%s" replaced by the next of values, each "%N$s" by
// the Nth (from 1), and "%%" by "%". A "%" that begins no such directive,
// or one whose value is missing, stays as it is.
std::string Format(std::string_view message, std::initializer_list<std::string_view> values);

// Writes text to stream: on a Windows console in UTF-16, so that every
// character of the ANSI code page shows whatever the console's own code
// page; elsewhere as bytes. False when it could not be written.
bool WriteMessage(std::FILE* stream, std::string_view text);

}  // namespace kestrova

// The marks xgettext looks for.
#define _(message) ::kestrova::Translate(message)
#define N_(message) message

#endif  // KESTROVA_MESSAGES_MESSAGES_H_
