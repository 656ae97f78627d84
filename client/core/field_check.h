#pragma once
// Checks of texts typed into edit fields before they are sent, and the small text helpers the
// forms use on id lists. Limits count bytes of the GBK text, so a Chinese character counts 2.
#include <string>
#include <string_view>

#include "net/message.h"

namespace core {

// Blanks (space, tab, CR, LF) removed at both ends.
std::string Trim(std::string_view s);

// The messages go to sink at tip level.
// The first character of a text that the wire's character set cannot carry ("" when there is
// none): sent anyway it would arrive as "?" and be stored as a different text.
std::string FirstUnsendableCharacter(std::string_view utf8);
// "" when the text can be sent; otherwise the message naming the field and the character.
std::string UnsendableMessage(const std::string& label, std::string_view utf8);

// A dictionary item's sort number as typed: blank is 0; otherwise a whole number from 0 to
// 65535, the most its requests carry. false with a tip for anything else.
bool ReadDictSortNumber(std::string_view text, int& out, const net::MessageSink& sink);

bool RequireField(std::string_view text, const std::string& label, const net::MessageSink& sink);
bool CopyFieldText(int byteLimit, std::string_view text, std::string& dest, const std::string& label,
                   const net::MessageSink& sink);
bool CheckFieldText(const std::string& label, int byteLimit, std::string_view text, const net::MessageSink& sink);
bool ReadIntField(int& out, std::string_view text, const std::string& label, const net::MessageSink& sink);
// dest receives the GBK bytes, NUL-terminated.
bool ReadShortField(std::string_view text, char (&dest)[20], const std::string& label, const net::MessageSink& sink);

// 0 for an empty text, otherwise 1 + the number of separators.
int CountItems(std::string_view text, char sep = ',');
// The part before the first ","; with remove, text keeps what follows it (or becomes empty).
void TakeFirstItem(std::string& text, std::string& item, bool remove);

// A date or date-time text as local time; 0 when it is not a valid date.
int64_t ParseDateTime(const char* text);

} // namespace core
