#pragma once
// Random bytes for libsodium that repeat from run to run. Sealing draws a fresh nonce for
// every value, so with the system's random bytes a saved finding would not replay: here
// the same input seals to the same token, and the same process start makes the same keys.

// Call in LLVMFuzzerInitialize, before any code that uses libsodium.
void useDeterministicRandomBytes();

// Starts the sequence over; call at the start of every input.
void restartRandomBytes();
