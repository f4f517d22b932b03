#pragma once

class TabKindRegistry;

// Registers the chart tab, built from the worksheet tab that asks for it.
void register_chart_tab_kind(TabKindRegistry& registry);

// Registers the file-transfer tab, one per transfer request.
void register_file_transfer_tab_kind(TabKindRegistry& registry);

// Registers the profile tab of a Cloud Worker's data profile.
void register_profile_tab_kind(TabKindRegistry& registry);

// Registers the code tab of a worksheet's Code, Query and GPT commands and of the snippet library.
void register_code_tab_kind(TabKindRegistry& registry);

// Registers the web page, documentation and tutorial tabs.
void register_web_page_tab_kinds(TabKindRegistry& registry);

// Registers the service pages of hosted regions and Cloud Workers.
void register_ext_svc_tab_kind(TabKindRegistry& registry);
