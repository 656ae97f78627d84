#pragma once
// Drop-down choices from the dictionaries, for the request that fills combo boxes. The same
// request also serves the attribute filter's choices; whichever side recognises the request
// answers it.
namespace virud {

class Ctx;

// Answers when text1 names a dictionary (by key or by display name) and returns true; returns
// false without answering otherwise.
bool lookupDictionaryPairs(Ctx& c);

} // namespace virud
