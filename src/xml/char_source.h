#pragma once

// A stream of characters for the XML reader: the next one, 0 at the end (and from then on); a
// double-byte Shift-JIS character comes as lead byte x 256 + trail byte.
class CharSource {
public:
    virtual ~CharSource() = default;
    virtual int GetChar() = 0;
};

// Characters of a NUL-terminated Shift-JIS string (not owned). Never reads past the NUL: a lead byte
// right before it comes alone.
class StringCharSource : public CharSource {
public:
    explicit StringCharSource(const char* text) : at_(text ? text : "") {}
    int GetChar() override;

private:
    const char* at_;
};
