// The splash window's credit pages: 20 words, each with a page of text in
// the credit-page markup (CreditPageMarkup.h). Typing a word while the splash
// is open shows its page. The first word is "credits"; the words are tested
// in this order. The pages are the program's own content and name no real
// person and no product.
#pragma once

#include <array>
#include <string_view>

namespace frame {

struct CreditPage {
    std::string_view word; // lower case
    std::string_view text; // lines separated by "^"
};

const std::array<CreditPage, 20>& creditPages();

// The first word that the lower-cased typed text holds anywhere, in the
// words' order; -1 for none.
int findCreditWord(std::string_view typedLowered);

} // namespace frame
