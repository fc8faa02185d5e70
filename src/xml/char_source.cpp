/*
 * Turns Shift-JIS bytes into character codes one call at a time: bytes 0x83 0x41 give 33601.
 */
#include "xml/char_source.h"

#include "platform/text_encoding.h"

int StringCharSource::GetChar() {
    auto lead = static_cast<unsigned char>(*at_);
    if (lead == 0) return 0;
    ++at_;
    auto trail = static_cast<unsigned char>(*at_);
    if (!platform::IsLeadByte(lead) || trail == 0) return lead;
    ++at_;
    return lead * 256 + trail;
}
