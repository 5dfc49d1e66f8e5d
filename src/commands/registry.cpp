/*
 * Assembles the program's command table by passing one fresh dispatcher by reference through the
 * register functions of the command groups, then returns it filled.
 */
#include "commands/dispatcher.hpp"
#include "commands/groups.hpp"

namespace folvyn::commands {

// The style, topic and reference handlers, among others, sit in unnamed namespaces, so their
// register call here is what makes them reachable. A new group needs its own line, or its commands
// stay unknown to the dispatcher. Each call builds a separate dispatcher.
Dispatcher build_dispatcher()
{
    Dispatcher dispatcher;
    register_platform_commands(dispatcher);
    register_project_commands(dispatcher);
    register_author_commands(dispatcher);
    register_job_commands(dispatcher);
    register_settings_commands(dispatcher);
    register_ai_log_commands(dispatcher);
    register_style_commands(dispatcher);
    register_font_commands(dispatcher);
    register_archive_commands(dispatcher);
    register_ai_commands(dispatcher);
    register_pages_commands(dispatcher);
    register_pageart_commands(dispatcher);
    register_export_commands(dispatcher);
    register_prompt_commands(dispatcher);
    register_relay_commands(dispatcher);
    register_art_commands(dispatcher);
    register_cover_commands(dispatcher);
    register_topic_commands(dispatcher);
    register_reference_commands(dispatcher);
    register_planning_commands(dispatcher);
    register_sharing_commands(dispatcher);
    register_amazon_commands(dispatcher);
    register_chrome_commands(dispatcher);
    register_research_commands(dispatcher);
    register_research_agent_commands(dispatcher);
    register_assistant_commands(dispatcher);
    register_publishing_commands(dispatcher);
    register_chat_commands(dispatcher);
    return dispatcher;
}

} // namespace folvyn::commands
