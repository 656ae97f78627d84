#pragma once
// Choices of the attribute filter's drop-down attributes. The combo-box request is shared with
// the dictionaries; this side answers when the request names a filter attribute.
namespace virud {

class Ctx;

// Answers and returns true when selector 1, status = a view type and text1 = one of its
// drop-down filter fields; returns false without answering otherwise.
bool lookupFilterChoices(Ctx& c);

} // namespace virud
