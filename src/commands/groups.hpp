/*
 * Declares the functions that fill a dispatcher with commands, group by group, so that the code
 * building a dispatcher needs no other header of a group. A group's commands are unknown to a
 * dispatcher until its function has been called on it.
 */
#pragma once

namespace folvyn::commands {

// References need no full type, so this header stays light; a file that calls the dispatcher's
// methods has to include commands/dispatcher.hpp itself.
class Dispatcher;

// One registration function per group of commands; each lives in its own file.
void register_platform_commands(Dispatcher& dispatcher);
void register_project_commands(Dispatcher& dispatcher);
void register_author_commands(Dispatcher& dispatcher);
void register_job_commands(Dispatcher& dispatcher);
void register_settings_commands(Dispatcher& dispatcher);
void register_ai_log_commands(Dispatcher& dispatcher);
void register_style_commands(Dispatcher& dispatcher);
void register_font_commands(Dispatcher& dispatcher);
void register_archive_commands(Dispatcher& dispatcher);
void register_ai_commands(Dispatcher& dispatcher);
void register_pages_commands(Dispatcher& dispatcher);
void register_pageart_commands(Dispatcher& dispatcher);
// Adds long commands, so it throws when one of their names has no row in the job-kind table.
void register_export_commands(Dispatcher& dispatcher);
void register_prompt_commands(Dispatcher& dispatcher);
void register_relay_commands(Dispatcher& dispatcher);
void register_art_commands(Dispatcher& dispatcher);
void register_cover_commands(Dispatcher& dispatcher);
void register_topic_commands(Dispatcher& dispatcher);
void register_reference_commands(Dispatcher& dispatcher);
void register_planning_commands(Dispatcher& dispatcher);
void register_sharing_commands(Dispatcher& dispatcher);
void register_amazon_commands(Dispatcher& dispatcher);
void register_chrome_commands(Dispatcher& dispatcher);
void register_research_commands(Dispatcher& dispatcher);
void register_research_agent_commands(Dispatcher& dispatcher);
void register_assistant_commands(Dispatcher& dispatcher);
void register_publishing_commands(Dispatcher& dispatcher);
void register_chat_commands(Dispatcher& dispatcher);

} // namespace folvyn::commands
