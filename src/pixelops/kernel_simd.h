#pragma once

// The vector width of the 32-bit MMX set on x86-64: AVX2 registers where the processor has them, SSE2
// otherwise. Both give the same pixels; the tests run each.
enum class SimdLanes { Sse2, Avx2 };

bool ProcessorHasAvx2();
SimdLanes SimdLanesInUse();
// Avx2 takes effect only where the processor has it.
void UseSimdLanes(SimdLanes lanes);
