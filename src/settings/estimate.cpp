/*
 * Works out what a book's undrawn pages will cost and adds what its logged calls have cost
 * already. The book, the settings and the price table are read afresh on each call. The first
 * page's size goes through picture_ask, and the resulting size and quality feed image_cost_usd.
 * That one price stands for each remaining page, even where later pages differ in size.
 */
#include "settings/estimate.hpp"

#include "json/record_text_writer.hpp"
#include "json/json_object.hpp"
#include "base/unicode.hpp"
#include "platform/book_paths.hpp"
#include "settings/ai_log.hpp"
#include "settings/settings.hpp"
#include "store/books.hpp"

namespace folvyn::settings {

CostEstimate estimate_book_cost(const std::filesystem::path& projects, const std::filesystem::path& app_data,
    std::string_view book_id, const PagePictureSize& page_picture_size)
{
    model::Project book = store::load_book(projects, book_id);
    AppSettings settings = read_settings(app_data);
    Prices prices = read_prices(app_data);

    CostEstimate e;
    e.provider = settings.image_provider;
    bool open_ai = e.provider == AiProvider::open_ai;
    e.model = open_ai ? settings.openai_image_model : settings.gemini_image_model;

    PixelSize page_size{1024, 1024};
    if (!book.pages.empty())
        page_size = page_picture_size(book, book.pages.front(), platform::project_dir(projects, book_id));
    // Priced as the drawing will be asked for and logged, so the estimate
    // agrees with what the log then shows.
    PictureAsk asked = picture_ask(e.provider, settings.openai_image_quality, page_size.width, page_size.height);
    e.quality = asked.quality;
    e.width = asked.size.width;
    e.height = asked.size.height;
    // Any difference counts, rounding included: with OpenAI a 1000 x 1000 page is asked for at
    // 1008 x 1008 and is marked, while with Gemini the size passes unchanged.
    e.clamped = asked.size != page_size;

    const ModelPrice* row = find_model_price(prices.models, e.model, ModelKind::image);
    e.size_priced = row && row->billing == Billing::per_megapixel;
    e.count = static_cast<std::uint32_t>(book.pages.size());
    for (const auto& page : book.pages) {
        if (trim_white_space(page.file).empty())
            ++e.remaining;
    }
    // An empty quality is passed as none, because image_cost_usd would price an empty text at the
    // medium factor.
    e.per_image_usd = image_cost_usd(prices, e.model, e.width, e.height,
        e.quality.empty() ? std::nullopt : std::optional<std::string>(e.quality));
    // With 12 pages left at 0.04 USD each this gives 0.48 USD.
    e.total_usd = e.per_image_usd * e.remaining;
    try {
        AiTotals totals = compute_ai_totals(app_data, book_id, prices);
        e.spent_usd = totals.cost_usd;
        e.images_drawn = totals.images;
    } catch (const std::exception&) {
        // An unreadable log leaves the spent figures at 0.
    }
    return e;
}

std::string serialize_cost_estimate(const CostEstimate& e) { return to_json_compact(e); }

} // namespace folvyn::settings
