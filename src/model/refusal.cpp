/*
 * Builds the sentence in one pass from left to right, copying the plain text and looking up each
 * place's name among the figures. Inserted values are not scanned again, so braces inside a figure
 * stay as they are.
 */
#include "model/refusal.hpp"

namespace folvyn::model {

std::string refusal_text(Refusal refusal, const std::vector<Figure>& figures)
{
    const std::string_view form = refusal_form(refusal);
    std::string out;
    out.reserve(form.size());
    std::size_t at = 0;
    while (at < form.size()) {
        const std::size_t open = form.find('{', at);
        // Without an opening brace this is npos too, so one test ends the loop for both a finished
        // form and an unclosed brace.
        const std::size_t close = open == std::string_view::npos ? open : form.find('}', open);
        if (close == std::string_view::npos) {
            out += form.substr(at);
            break;
        }
        out += form.substr(at, open - at);
        const std::string_view name = form.substr(open + 1, close - open - 1);
        const Figure* filled = nullptr;
        for (const Figure& figure : figures) {
            if (figure.name == name) {
                filled = &figure;
                break;
            }
        }
        out += filled ? std::string_view(filled->value) : form.substr(open, close - open + 1);
        at = close + 1;
    }
    return out;
}

} // namespace folvyn::model
