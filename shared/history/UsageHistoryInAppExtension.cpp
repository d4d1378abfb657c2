// Linked into the widget executable only: there the usage-history repository
// keeps no decoded cache, since the widget host may keep the process alive
// across many file revisions for little gain.
extern "C" bool corvane_usage_history_runs_in_app_extension() { return true; }
