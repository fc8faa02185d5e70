// The coverage blend over whole vectors of pixels. Included inside a namespace that defines V, kPixels
// and the lane primitives (text_glyphs.cpp), once for each vector width. v / 255 is taken as
// ((v + 1) * 257) >> 16, which equals the integer division for every v below 65536, so the pixels are
// those of the one-pixel blend.

inline V Div255(V v) { return MulHighU16(Add16(v, Words(1)), Words(257)); }

// Two or four pixels B G R T in 16-bit lanes; b holds each pixel's coverage in its four lanes.
template <bool ReplaceTransparent>
inline V LayLanes(V p, V b, V colour, V alphaLanes) {
    const V full = Words(255);
    const V t = BroadcastT(p);
    const V w = ReplaceTransparent ? Min16(Add16(b, t), full) : b;
    const V faces = Div255(Add16(Mul16(colour, w), Mul16(p, Sub16(full, w))));
    // 255 - (255 b + (255 - t)(255 - b)) / 255 is the rounded-up (255 - b) t / 255.
    const V opacity = MulHighU16(Add16(Mul16(Sub16(full, b), t), full), Words(257));
    const V laid = Or(AndNot(alphaLanes, faces), And(alphaLanes, opacity));
    const V untouched = CmpEq16(b, Zero());
    return Or(And(untouched, p), AndNot(untouched, laid));
}

// Lays the coverage over the first pixels of a row, kPixels at a time; answers how many it did.
template <bool ReplaceTransparent>
int LayCoverageRow(uint8_t* pixels, const uint8_t* coverage, int count, uint32_t colourPixel) {
    const V colour = LowHalf(Pixels(colourPixel));
    const V alphaLanes = CmpEq16(LowHalf(Pixels(0xFF000000u)), Words(255));
    int done = 0;
    for (; done + kPixels <= count; done += kPixels, pixels += 4 * kPixels, coverage += kPixels) {
        if (Blank(coverage)) continue;  // the empty parts of a cell
        V low, high;
        SpreadCoverage(coverage, &low, &high);
        const V v = Load(pixels);
        Store(pixels, PackBytes(LayLanes<ReplaceTransparent>(LowHalf(v), low, colour, alphaLanes),
                                LayLanes<ReplaceTransparent>(HighHalf(v), high, colour, alphaLanes)));
    }
    return done;
}
