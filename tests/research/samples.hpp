/*
 * Builds fixed values by hand, with no clock, network or file behind them, so tests can compare
 * whole records and exact text. hit() makes one listing from the figures that differ and derives
 * the rest from its position. sample_search() puts three of them in a report, and sample_run()
 * nests that search and sample_product() in its own report. The parts agree with one another: the
 * product repeats the second hit's id, price, rating and review count, so a change to one belongs
 * in the other too.
 */
#pragma once

// Small research records with every kind of member filled, shared by the
// record, brief and store tests.

#include "research/records.hpp"

namespace folvyn::research::samples {

// Id, picture and address come from the position, so hits at different positions never share them:
// position 2 gives B0TEST2, the id sample_product() uses.
inline Hit hit(std::uint32_t position, std::string title, std::string price_text, double price, double rating,
    std::uint32_t reviews, bool sponsored = false)
{
    Hit h;
    h.asin = "B0TEST" + std::to_string(position);
    h.position = position;
    h.title = std::move(title);
    h.author = "Ann Author";
    h.binding = "Paperback";
    h.published = "Mar 3, 2025";
    h.price_text = std::move(price_text);
    h.price = price;
    h.rating = rating;
    h.reviews = reviews;
    h.image = "https://m.media-amazon.com/images/I/cover" + std::to_string(position) + ".jpg";
    h.sponsored = sponsored;
    h.badge = sponsored ? "" : "Best Seller";
    h.url = "https://www.amazon.com/dp/B0TEST" + std::to_string(position);
    return h;
}

inline SearchReport sample_search()
{
    SearchReport s;
    s.query = "dinosaur coloring book";
    s.scope = Scope::books;
    s.sort = Sort::best_selling;
    s.domain = "www.amazon.com";
    s.url = "https://www.amazon.com/s?k=dinosaur+coloring+book&i=stripbooks&s=exact-aware-popularity-rank";
    s.pages_read = 2;
    // Awkward values for writers and readers: a sponsored hit without a badge, a title with quotes
    // and outer blanks, and a hit with a dash outside ASCII, no price text and a rating of 0.
    s.hits = {
        hit(1, "Sponsored Dino Pages", "$9.99", 9.99, 4.1, 88, true),
        hit(2, "  Dino \"Roar\" Coloring Book for Kids 4-8  ", "$12.99", 12.99, 4.5, 1234),
        hit(3, "Jurassic Friends \u2014 Big & Easy", "", 7, 0, 12),
    };
    s.suggestions = {"dinosaur coloring book for kids", "dinosaur coloring book for adults"};
    s.themes = {{"coloring book", 3}, {"dino", 2}};
    // Typed in, not computed, so it does not follow a changed hit. The two hits that are not
    // sponsored give (12.99 + 7) / 2 = 9.995 and (1234 + 12) / 2 = 623.
    s.summary = {2, 1, 9.995, 623, 12, 1, 4.25};
    s.note = "stopped after page 2\tof 10";
    s.fetched_at = "2026-12-14T09:30:00Z";
    return s;
}

inline ProductReport sample_product()
{
    ProductReport p;
    p.asin = "B0TEST2";
    p.url = "https://www.amazon.com/dp/B0TEST2";
    p.title = "Dino \"Roar\" Coloring Book for Kids 4-8";
    p.author = "Ann Author";
    p.binding = "Paperback";
    p.price_text = "$12.99";
    p.price = 12.99;
    p.rating = 4.5;
    p.reviews = 1234;
    p.print_length = 104;
    p.publication_date = "March 3, 2025";
    p.publisher = "Independently published";
    p.ranks = {{15322, "Books"}, {48, "Children's Dinosaur Books"}};
    p.details = {{"Print length", "104 pages"}, {"Language", "English"}};
    p.description = "50 big dinosaurs to color.\nThick lines for small hands.";
    p.cover_image = "https://m.media-amazon.com/images/I/cover2.jpg";
    p.images = {"https://m.media-amazon.com/images/I/cover2.jpg", "https://m.media-amazon.com/images/I/page2.jpg"};
    p.fetched_at = "2026-12-14T09:31:05Z";
    return p;
}

inline IdeaRun sample_run()
{
    IdeaRun run;
    run.niche = "dinosaurs";
    run.domain = "amazon.com";
    run.fetched_at = "2026-12-14T09:40:00Z";
    // A reference, so what is filled in below lands in the returned run; a copy would leave its
    // report empty.
    IdeaReport& r = run.report;
    BookIdea idea;
    idea.topic = "A coloring book of friendly dinosaurs for ages 4 to 8";
    idea.title = "Dino Pals";
    idea.audience = "parents of preschoolers";
    idea.design_count = 40;
    idea.why = "Few listings with under 50 reviews sell well.";
    idea.evidence = "dinosaur coloring book (best selling): median 623 reviews";
    idea.query = "Dinosaur Coloring Book";
    idea.risk = "Crowded at the top.";
    r.ideas = {idea};
    r.notes = "Rejected adult dinosaurs: too few buyers.";
    r.steps = {{1, "Look at the market first.", "amazon_search", R"({"query":"dinosaur coloring book"})",
        "3 listings, median 623 reviews", true}};
    r.rounds = 3;
    r.usage = {12000, 850};
    r.ms = 45210;
    r.searches = {sample_search()};
    r.products = {sample_product()};
    return run;
}

} // namespace folvyn::research::samples
