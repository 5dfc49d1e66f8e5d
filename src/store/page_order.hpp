#pragma once

#include "model/project.hpp"

namespace folvyn::store {

// Keeps each back page right behind the page it is printed on the back of.
// A back link is dropped (with the page's skipBlankAfter) when it names the
// page itself, no front page (a page without a back link), or a front that
// an earlier page already claimed. The list is then rebuilt as the front
// pages in their order, each followed by its back page; both get
// skipBlankAfter. A list without back pages stays exactly as it was.
void normalize_document_pages(model::Project& project);

} // namespace folvyn::store
