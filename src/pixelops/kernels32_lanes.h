// The 32-bit MMX-set operations over vectors of 16-bit lanes. Included once per vector width, inside a
// namespace that provides V, kPixels (pixels per vector) and the primitive lane operations used below; no
// include guard on purpose.

inline V Opacity(V t) { return Xor(t, Words(0xFF)); }
// AlphaWeightTable: 0 stays 0, every other x becomes x + 1.
inline V AlphaWeight(V x) { return Sub16(x, CmpGt16(x, Zero())); }
// floor(x * w / 256); every product stays below 65536.
inline V Scale(V x, V w) { return ShiftRight8(Mul16(x, w)); }
// ceil(x * w / 256).
inline V ScaleUp(V x, V w) { return ShiftRight8(Add16(Mul16(x, w), Words(255))); }
// floor((x * w + y * (256 - w)) / 256), as y + floor((x - y) * w / 256): one signed high multiply of
// (x - y) * 128 by w * 2, which both fit 16 bits.
inline V Mix(V x, V y, V w) { return Add16(y, MulHigh16(ShiftLeft16<7>(Sub16(x, y)), ShiftLeft16<1>(w))); }

inline V Brighten(V x, const Context& k) {
    return ShiftRight8(Add16(Mul16(x, Words(k.brightenMultiplier)), Words(k.brightenAddend)));
}

// The level applied to the source's opacity, as a lane weight.
inline V LevelledSourceWeight(V s16, const Context& k) {
    return AlphaWeight(Scale(Opacity(BroadcastT(s16)), Words(k.level)));
}

// Each operation: Half<alpha> computes the colour of half the pixels of a vector, unpacked to 16-bit lanes
// (masked source, destination, rule); Finish combines the packed result with the destination. The T bytes
// of the result are replaced by the row's.
template <class Tag>
struct Operation;

struct Replaces {
    static V Finish(V t, V) { return t; }
};

template <>
struct Operation<CopyTag> : Replaces {
    template <bool Alpha>
    static V Half(V s16, V d16, V, const Context&) {
        if constexpr (!Alpha) return s16;
        return Mix(d16, s16, AlphaWeight(BroadcastT(s16)));
    }
};

// The scaled source that add, subtract and XOR combine with the destination; subtract rounds it up.
template <bool Alpha, bool RoundUp>
inline V ScaledSource(V s16, const Context& k) {
    V w = Alpha ? LevelledSourceWeight(s16, k) : Words(k.level);
    return RoundUp ? ScaleUp(s16, w) : Scale(s16, w);
}

// Add, subtract and XOR: the scaled source combined with the destination bytes.
template <bool RoundUp, V (*Combine)(V destination, V amount)>
struct CombinesScaledSource {
    template <bool Alpha>
    static V Half(V s16, V, V, const Context& k) {
        return ScaledSource<Alpha, RoundUp>(s16, k);
    }
    static V Finish(V t, V d) { return Combine(d, t); }
};

template <>
struct Operation<AddTag> : CombinesScaledSource<false, AddsU8> {};
template <>
struct Operation<SubTag> : CombinesScaledSource<true, SubsU8> {};
template <>
struct Operation<XorTag> : CombinesScaledSource<false, Xor> {};

template <>
struct Operation<BrightnessTag> : Replaces {
    template <bool Alpha>
    static V Half(V s16, V d16, V, const Context& k) {
        V t = Brighten(s16, k);
        if constexpr (Alpha) t = Mix(d16, t, AlphaWeight(BroadcastT(s16)));
        return t;
    }
};

template <>
struct Operation<BlendTag> : Replaces {
    template <bool Alpha>
    static V Half(V s16, V d16, V, const Context& k) {
        return Mix(s16, d16, Alpha ? LevelledSourceWeight(s16, k) : Words(k.level));
    }
};

template <>
struct Operation<BlendLayerTag> : Replaces {
    template <bool Alpha>
    static V Half(V s16, V d16, V, const Context& k) {
        V dT = BroadcastT(d16);
        V e;
        if constexpr (Alpha) {
            V sourceShare = Scale(Opacity(BroadcastT(s16)), Words(k.level));
            e = Scale(sourceShare, Sub16(Words(256), AlphaWeight(dT)));
        } else {
            e = Scale(Opacity(dT), Words(k.level));
        }
        return Mix(s16, d16, AlphaWeight(e));
    }
};

template <>
struct Operation<RuleSoftTag> : Replaces {
    template <bool Alpha>
    static V Half(V s16, V d16, V r16, const Context& k) {
        V t = Add16(BroadcastB(r16), Words(RuleLevel(k.level) - 256));
        V e = Min16(Max16(t, Zero()), Words(255));
        if constexpr (Alpha) e = Scale(e, AlphaWeight(Opacity(BroadcastT(s16))));
        return Mix(s16, d16, AlphaWeight(e));
    }
};

template <AlphaRow Row>
inline V RowTransparency(V s, V d) {
    V ones = Ones();
    if constexpr (Row == AlphaCopy) return s;
    if constexpr (Row == AlphaAdd) return Xor(AddsU8(Xor(d, ones), Xor(s, ones)), ones);
    if constexpr (Row == AlphaSubtract) return AddsU8(d, Xor(s, ones));
    return d;
}

template <class Tag, AlphaRow Row, bool Alpha>
inline V Step(V s, V d, V r, V mask, const Context& k) {
    constexpr AlphaRow kRow = KeepsDestinationT<Tag>() ? AlphaPreserve : Row;
    using Op = Operation<Tag>;
    V sm = And(s, mask);
    V colour;
    if constexpr (std::is_same_v<Tag, CopyTag> && !Alpha) {
        colour = sm;
    } else {
        V lo = Op::template Half<Alpha>(LowHalf(sm), LowHalf(d), LowHalf(r), k);
        V hi = Op::template Half<Alpha>(HighHalf(sm), HighHalf(d), HighHalf(r), k);
        colour = Op::Finish(PackBytes(lo, hi), d);
    }
    V colourBytes = Pixels(0x00FFFFFF);
    return Or(And(colour, colourBytes), AndNot(colourBytes, RowTransparency<kRow>(s, d)));
}

template <class Tag, AlphaRow Row, bool Alpha>
void Run(RowWalk walk, int32_t pairs, int32_t height, const Context& context) {
    // A copy of its own: the pixel stores could alias the caller's, which would reload it every step.
    const Context k = context;
    const V mask = Pixels(k.mask);
    const int32_t count = pairs * 2;
    do {
        uint8_t* d = walk.destination;
        const uint8_t* s = walk.source;
        const uint8_t* r = walk.rule;
        int32_t x = 0;
        // Surfaces are bottom-up, so each row starts below the one before and the processor fetches
        // it late: ask for the next row's cache line (16 pixels) while this one is worked on.
        const bool next = height > 1;
        for (; x + kPixels <= count; x += kPixels) {
            if (next && (x & 15) == 0) {
                __builtin_prefetch(s + walk.sourcePitch + 4 * x);
                __builtin_prefetch(d + walk.destinationPitch + 4 * x, 1);
                if constexpr (ReadsRule<Tag>()) __builtin_prefetch(r + walk.rulePitch + 4 * x);
            }
            V rule = Zero();
            if constexpr (ReadsRule<Tag>()) rule = Load(r + 4 * x);
            Store(d + 4 * x, Step<Tag, Row, Alpha>(Load(s + 4 * x), Load(d + 4 * x), rule, mask, k));
        }
        for (; x < count; x += 2) {
            V rule = Zero();
            if constexpr (ReadsRule<Tag>()) rule = LoadPair(r + 4 * x);
            StorePair(d + 4 * x, Step<Tag, Row, Alpha>(LoadPair(s + 4 * x), LoadPair(d + 4 * x), rule, mask, k));
        }
    } while (walk.NextRow(height));
}
