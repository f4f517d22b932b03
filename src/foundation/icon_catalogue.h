/*
 * Holds the icon tables as two macro lists, so that one row drives all the code an icon needs. A
 * user defines a row macro with the matching number of parameters, passes it as X and undefines it
 * afterwards. IconManager expands the eager list into public fields and into the assignments of
 * reset_icons, and the named list into getter declarations, getter definitions, cache members and
 * cache resets. Adding or removing a row therefore changes all of these together, and nothing else
 * in the class has to be edited. A changed column count has to be carried into each row macro.
 */
#pragma once

// The icon catalogue's tables, expanded by IconManager and by its tests.
//
// TAVRIX_EAGER_ICONS(X): X(field, build, light_path, dark_path), in build order. build is PATH (QIcon made
// from the path), FILE (addFile on an empty icon) or THEMED (as FILE, with the dark path while the dark theme
// is on). dark_path is nullptr for an icon with one image.
//
// TAVRIX_NAMED_ICONS(X): X(name, light_path, dark_path), in definition and reset order; built on first read.

// How an eager icon is built.
enum class IconBuild : int { PATH = 0, FILE = 1, THEMED = 2 };

// Four columns per row. The first becomes a QIcon field, so it must be a valid identifier not used
// elsewhere in the class. The second is placed after "IconBuild::" and must be spelled like an
// enumerator. A THEMED row needs a real dark path, because reset_icons takes it without a null
// test: txt_icon loads abc_dark.png while is_dark_mode is true and abc.png otherwise. PATH and
// FILE rows use the light path in both themes. Each line but the last must end in a backslash, and
// a // comment inside would swallow the rows after it.
#define TAVRIX_EAGER_ICONS(X)                                                            \
  X(tavrix_icon, PATH, ":/rc/img/tavrix_32_32.png", nullptr)                             \
  X(tavrix_mini_icon, PATH, ":/rc/img/mini/tavrix.png", nullptr)                         \
  X(open_icon, FILE, ":/rc/img/toolbar/open.png", nullptr)                               \
  X(save_icon, FILE, ":/rc/img/toolbar/save.png", nullptr)                               \
  X(export_data_icon, FILE, ":/rc/img/toolbar/export.png", nullptr)                      \
  X(close_icon, FILE, ":/rc/img/toolbar/close.png", nullptr)                             \
  X(cloud_icon, FILE, ":/rc/img/toolbar/cloud.png", nullptr)                             \
  X(cloud_details_icon, FILE, ":/rc/img/toolbar/cloud-details.png", nullptr)             \
  X(explore_icon, FILE, ":/rc/img/toolbar/explore.png", nullptr)                         \
  X(settings_icon, FILE, ":/rc/img/toolbar/settings.png", nullptr)                       \
  X(help_icon, FILE, ":/rc/img/toolbar/help.png", nullptr)                               \
  X(txt_icon, THEMED, ":/rc/img/mini/abc.png", ":/rc/img/mini/abc_dark.png")             \
  X(int_icon, THEMED, ":/rc/img/mini/hashtag.png", ":/rc/img/mini/hashtag_dark.png")     \
  X(float_icon, THEMED, ":/rc/img/mini/hashtag2.png", ":/rc/img/mini/hashtag2_dark.png") \
  X(date_icon, THEMED, ":/rc/img/mini/clock.png", ":/rc/img/mini/clock_dark.png")        \
  X(bool_icon, THEMED, ":/rc/img/mini/check.png", ":/rc/img/mini/check_dark.png")        \
  X(exp_conn_visible_icon, THEMED, ":/rc/img/other/exp_divider_light_left.png",          \
    ":/rc/img/other/exp_divider_dark_left.png")                                          \
  X(exp_conn_invisible_icon, THEMED, ":/rc/img/other/exp_divider_light_right.png",       \
    ":/rc/img/other/exp_divider_dark_right.png")

// Three columns per row and no build kind: a non-null dark path alone makes an icon themed, and
// nullptr must still be written to fill the column. The name becomes a getter and, with a leading
// underscore, its cache, so it must be unique in the class. The column decides the theme, not the
// file name: formula_math_icon shows calculator_light.png in dark mode and calculator.png in light
// mode. Rows may share an image, as activity_log_icon and node_log_icon do; each still has its own
// cache. A row added here costs no image loading until its getter is first called.
#define TAVRIX_NAMED_ICONS(X)                                                                            \
  X(err_icon, ":/rc/img/error.png", nullptr)                                                             \
  X(analyze_icon, ":/rc/img/toolbar/analyze.png", nullptr)                                               \
  X(graph_icon, ":/rc/img/toolbar/line-chart.png", nullptr)                                              \
  X(data_prep_icon, ":/rc/img/toolbar/prepare.png", nullptr)                                             \
  X(back_icon, ":/rc/img/toolbar/back.png", nullptr)                                                     \
  X(steps_icon, ":/rc/img/toolbar/steps.png", nullptr)                                                   \
  X(delete_columns_icon, ":/rc/img/toolbar/delete_column.png", nullptr)                                  \
  X(rename_columns_icon, ":/rc/img/toolbar/rename_column.png", nullptr)                                  \
  X(join_icon, ":/rc/img/toolbar/join.png", nullptr)                                                     \
  X(activity_log_icon, ":/rc/img/toolbar/activity_log.png", nullptr)                                     \
  X(formula_icon, ":/rc/img/toolbar/function.png", nullptr)                                              \
  X(groupby_columns_icon, ":/rc/img/toolbar/tree.png", nullptr)                                          \
  X(split_column_icon, ":/rc/img/toolbar/split_column.png", nullptr)                                     \
  X(move_left_column_icon, ":/rc/img/toolbar/move_left.png", nullptr)                                    \
  X(move_right_column_icon, ":/rc/img/toolbar/move_right.png", nullptr)                                  \
  X(one_hot_icon, ":/rc/img/toolbar/one_hot.png", nullptr)                                               \
  X(categorical_map_icon, ":/rc/img/toolbar/categorical.png", nullptr)                                   \
  X(missing_icon, ":/rc/img/toolbar/missing.png", nullptr)                                               \
  X(convert_column_type_icon, ":/rc/img/toolbar/convert-type.png", nullptr)                              \
  X(copy_icon, ":/rc/img/toolbar/copy.png", nullptr)                                                     \
  X(paste_icon, ":/rc/img/toolbar/paste.png", nullptr)                                                   \
  X(delete_icon, ":/rc/img/toolbar/delete.png", nullptr)                                                 \
  X(reload_icon, ":/rc/img/toolbar/refresh.png", nullptr)                                                \
  X(launch_icon, ":/rc/img/toolbar/launch.png", nullptr)                                                 \
  X(start_icon, ":/rc/img/toolbar/play.png", nullptr)                                                    \
  X(start_orange_icon, ":/rc/img/toolbar/play_orange.png", nullptr)                                      \
  X(restart_icon, ":/rc/img/toolbar/restart.png", nullptr)                                               \
  X(reset_icon, ":/rc/img/toolbar/reset.png", nullptr)                                                   \
  X(stop_icon, ":/rc/img/toolbar/stop.png", nullptr)                                                     \
  X(terminate_icon, ":/rc/img/toolbar/terminate.png", nullptr)                                           \
  X(node_log_icon, ":/rc/img/toolbar/activity_log.png", nullptr)                                         \
  X(replicate_icon, ":/rc/img/toolbar/replicate.png", nullptr)                                           \
  X(ssh_icon, ":/rc/img/toolbar/ssh.png", nullptr)                                                       \
  X(toggle_visible_column_icon, ":/rc/img/toolbar/hide_column.png", nullptr)                             \
  X(filter_column_icon, ":/rc/img/toolbar/filter.png", nullptr)                                          \
  X(filter_to_show_icon, ":/rc/img/mini/filter_green.png", nullptr)                                      \
  X(filter_to_remove_icon, ":/rc/img/mini/filter_red.png", nullptr)                                      \
  X(sort_column_icon, ":/rc/img/toolbar/sort.png", nullptr)                                              \
  X(sort_asc_icon, ":/rc/img/mini/sort_asc.png", nullptr)                                                \
  X(sort_desc_icon, ":/rc/img/mini/sort_desc.png", nullptr)                                              \
  X(change_value_icon, ":/rc/img/mini/pencil.png", nullptr)                                              \
  X(undo_icon, ":/rc/img/mini/undo.png", nullptr)                                                        \
  X(redo_icon, ":/rc/img/mini/redo.png", nullptr)                                                        \
  X(profile_icon, ":/rc/img/toolbar/profile.png", nullptr)                                               \
  X(quick_stats_icon, ":/rc/img/toolbar/bellcurve.png", nullptr)                                         \
  X(quick_pivot_icon, ":/rc/img/toolbar/pivot-table.png", nullptr)                                       \
  X(model_icon, ":/rc/img/toolbar/model.png", nullptr)                                                   \
  X(predict_icon, ":/rc/img/toolbar/predict.png", nullptr)                                               \
  X(sql_icon, ":/rc/img/toolbar/sql.png", nullptr)                                                       \
  X(code_icon, ":/rc/img/logos/python_logo.svg", nullptr)                                                \
  X(snippets_icon, ":/rc/img/toolbar/snippets.png", nullptr)                                             \
  X(open_ai_icon, ":/rc/img/logos/open_ai_logo.png", nullptr)                                            \
  X(deploy_icon, ":/rc/img/toolbar/deploy.png", nullptr)                                                 \
  X(model_api_icon, ":/rc/img/toolbar/model-api.png", nullptr)                                           \
  X(xl_prep_icon, ":/rc/img/toolbar/excel.png", nullptr)                                                 \
  X(test_icon, ":/rc/img/toolbar/play.png", nullptr)                                                     \
  X(checked_icon, ":/rc/img/toolbar/checked.png", nullptr)                                               \
  X(cancel_icon, ":/rc/img/toolbar/cancel.png", nullptr)                                                 \
  X(upload_icon, ":/rc/img/toolbar/upload.png", nullptr)                                                 \
  X(download_icon, ":/rc/img/toolbar/download.png", nullptr)                                             \
  X(run_script_icon, ":/rc/img/toolbar/script.png", nullptr)                                             \
  X(new_folder_icon, ":/rc/img/toolbar/new_folder.png", nullptr)                                         \
  X(install_driver_icon, ":/rc/img/toolbar/install_driver.png", nullptr)                                 \
  X(jupyter_icon, ":/rc/img/logos/jupyter_logo.svg", nullptr)                                            \
  X(mlflow_icon, ":/rc/img/logos/mlflow_logo.svg", nullptr)                                              \
  X(airflow_icon, ":/rc/img/logos/airflow_logo.svg", nullptr)                                            \
  X(table_mini_icon, ":/rc/img/mini/table_black.png", ":/rc/img/mini/table_white.png")                   \
  X(xl_mini_icon, ":/rc/img/mini/excel.png", nullptr)                                                    \
  X(folder_mini_icon, ":/rc/img/mini/folder.png", nullptr)                                               \
  X(notebook_mini_icon, ":/rc/img/mini/notebook.png", nullptr)                                           \
  X(script_mini_icon, ":/rc/img/mini/script.png", nullptr)                                               \
  X(python_mini_icon, ":/rc/img/logos/python_logo.svg", nullptr)                                         \
  X(other_mini_icon, ":/rc/img/mini/other.png", nullptr)                                                 \
  X(browser_icon, ":/rc/img/other/browser.png", nullptr)                                                 \
  X(new_tab_icon, ":/rc/img/other/new_tab.png", nullptr)                                                 \
  X(formula_math_icon, ":/rc/img/formula/calculator.png", ":/rc/img/formula/calculator_light.png")       \
  X(formula_text_icon, ":/rc/img/formula/text.png", ":/rc/img/formula/text_light.png")                   \
  X(formula_statistics_icon, ":/rc/img/formula/statistics.png", ":/rc/img/formula/statistics_light.png") \
  X(formula_datetime_icon, ":/rc/img/formula/calendar.png", ":/rc/img/formula/calendar_light.png")       \
  X(formula_logic_icon, ":/rc/img/formula/logical.png", ":/rc/img/formula/logical_light.png")            \
  X(formula_udf_icon, ":/rc/img/formula/udf.png", ":/rc/img/formula/udf_light.png")                      \
  X(graph_plot_icon, ":/rc/img/graph/plot.png", nullptr)                                                 \
  X(graph_bar_icon, ":/rc/img/graph/bar.png", nullptr)                                                   \
  X(graph_barh_icon, ":/rc/img/graph/barh.png", nullptr)                                                 \
  X(graph_hist_icon, ":/rc/img/graph/histogram.png", nullptr)                                            \
  X(graph_boxplot_icon, ":/rc/img/graph/boxplot.png", nullptr)                                           \
  X(graph_scatter_icon, ":/rc/img/graph/scatter.png", nullptr)                                           \
  X(mini_check_icon, ":/rc/img/mini/check.png", ":/rc/img/mini/check_dark.png")                          \
  X(mini_link_icon, ":/rc/img/mini/link.png", ":/rc/img/mini/link_dark.png")                             \
  X(cloud_worker_config_icon, ":/rc/img/toolbar/cloud-worker-config.png", nullptr)                       \
  X(rename_icon, ":/rc/img/toolbar/rename.png", nullptr)                                                 \
  X(database_icon, ":/rc/img/explorer_types/database.png", nullptr)                                      \
  X(sample_icon, ":/rc/img/toolbar/sample.png", nullptr)                                                 \
  X(engine_icon, ":/rc/img/toolbar/engine.png", nullptr)                                                 \
  X(activity_icon, ":/rc/img/toolbar/activity.png", nullptr)                                             \
  X(activity_icon_with_comment, ":/rc/img/toolbar/activity_with_comment.png", nullptr)                   \
  X(tutorial_icon, ":/rc/img/other/tutorial.png", nullptr)                                               \
  X(new_connection_icon, ":/rc/img/toolbar/add_connection.png", nullptr)                                 \
  X(edit_connection_icon, ":/rc/img/toolbar/edit_connection.png", nullptr)                               \
  X(delete_connection_icon, ":/rc/img/toolbar/delete_connection.png", nullptr)                           \
  X(time_sample_icon, ":/rc/img/toolbar/time_sample.png", nullptr)                                       \
  X(cloud_data_icon, ":/rc/img/explorer_types/cloud-data.png", nullptr)
