#include "core/HoBuiltinNames.h"

namespace HoBuiltinNames {

const char picked[] = "picked";
const char used[] = "used";
const char count[] = "count";
const char state[] = "state";
const char mark_active[] = "mark_active";
const char is_plus[] = "is_plus";
const char max_count[] = "max_count";
const char total_count[] = "total_count";
const char hover_pointer[] = "hover_pointer";
const char disable_scene[] = "disable_scene";
const char disable_template[] = "disable_template";
const char w[] = "w";
const char h[] = "h";
const char x1[] = "x1";
const char x2[] = "x2";
const char y1[] = "y1";
const char y2[] = "y2";
const char x[] = "x";
const char y[] = "y";
const char scale[] = "scale";
const char abs_x[] = "abs_x";
const char abs_y[] = "abs_y";
const char angle[] = "angle";
const char abs_angle[] = "abs_angle";
const char alpha[] = "alpha";
const char sx[] = "sx";
const char sy[] = "sy";
const char z[] = "z";
const char no_serialize[] = "no_serialize";
const char ho_text_x[] = "ho_text_x";
const char ho_text_y[] = "ho_text_y";
const char offset_z[] = "offset_z";
const char rgba[] = "rgba";
const char active[] = "active";
const char no_hint[] = "no_hint";
const char cx[] = "cx";
const char cy[] = "cy";
const char index[] = "index";
const char tooltip_active[] = "tooltip_active";
const char pro_active[] = "pro_active";
const char text_key[] = "text_key";
const char text[] = "text";
const char chars_count[] = "chars_count";
const char chars_speed[] = "chars_speed";
const char text_width[] = "text_width";
const char text_offset_x[] = "text_offset_x";
const char text_offset_y[] = "text_offset_y";
const char text_hover_force[] = "text_hover_force";
const char current_frame[] = "current_frame";
const char inventory[] = "inventory";
const char scene[] = "scene";
const char name[] = "name";
const char local_name[] = "local_name";
const char parent_scene[] = "parent_scene";
const char main_group[] = "main_group";
const char flip_x[] = "flip_x";
const char flip_y[] = "flip_y";
const char vspace[] = "vspace";
const char r[] = "r";
const char g[] = "g";
const char b[] = "b";
const char a[] = "a";
const char parent[] = "parent";
const char clear_focus[] = "clear_focus";
const char emit_stop[] = "emit_stop";
const char ignore_camera[] = "ignore_camera";
const char current_iteration[] = "current_iteration";
const char show_tooltip[] = "show_tooltip";
const char total_items[] = "total_items";
const char goto_scene[] = "goto_scene";
const char element[] = "element";
const char is_system[] = "is_system";
const char is_gameplay[] = "is_gameplay";
const char is_zoom_zone[] = "is_zoom_zone";
const char is_mini_game[] = "is_mini_game";
const char is_ho[] = "is_ho";
const char is_iho[] = "is_iho";
const char is_kho[] = "is_kho";
const char is_enabled[] = "is_enabled";
const char is_completed[] = "is_completed";
const char is_defined[] = "is_defined";
const char is_cutscene[] = "is_cutscene";
const char is_dia[] = "is_dia";
const char z_index[] = "z_index";
const char open[] = "open";
const char open_transparent[] = "open_transparent";
const char opened[] = "opened";
const char close[] = "close";
const char clone_element[] = "clone_element";
const char closed[] = "closed";
const char enter[] = "enter";
const char entered[] = "entered";
const char leaving[] = "leaving";
const char leave[] = "leave";
const char idle[] = "idle";
const char waiting[] = "waiting";
const char always[] = "always";
const char dummy_click[] = "dummy_click";
const char ho_init[] = "ho_init";
const char ho_finish[] = "ho_finish";
const char crash_game[] = "crash_game";
const char get_tasks_with_no_sound[] = "get_tasks_with_no_sound";
const char include[] = "include";
const char init[] = "init";
const char do_[] = "do";
const char quit[] = "quit";
const char restart[] = "restart";
const char survey[] = "survey";
const char change_content[] = "change_content";
const char generate_content[] = "generate_content";
const char push_content[] = "push_content";
const char pop_content[] = "pop_content";
const char open_link[] = "open_link";
const char save_wallpapers[] = "save_wallpapers";
const char screenshoot[] = "screenshoot";
const char save_soundtrack[] = "save_soundtrack";
const char reset_profile[] = "reset_profile";
const char load_profile[] = "load_profile";
const char save_profile[] = "save_profile";
const char save_profiles[] = "save_profiles";
const char if_[] = "if";
const char while_[] = "while";
const char for_[] = "for";
const char for_each[] = "for_each";
const char fun[] = "fun";
const char call[] = "call";
const char abs[] = "abs";
const char set[] = "set";
const char add[] = "add";
const char sub[] = "sub";
const char mul[] = "mul";
const char div[] = "div";
const char sqrt[] = "sqrt";
const char pow[] = "pow";
const char sin[] = "sin";
const char cos[] = "cos";
const char atan[] = "atan";
const char floor[] = "floor";
const char modulo[] = "modulo";
const char shuffle_array[] = "shuffle_array";
const char shuffle_array_a[] = "shuffle_array_a";
const char set_int[] = "set_int";
const char set_random[] = "set_random";
const char in_radius[] = "in_radius";
const char get_distance[] = "get_distance";
const char get_at_angle[] = "get_at_angle";
const char lines_intersect[] = "lines_intersect";
const char text_to_group[] = "text_to_group";
const char group_add[] = "group_add";
const char group_remove[] = "group_remove";
const char print[] = "print";
const char call_stack[] = "call_stack";
const char msg[] = "msg";
const char msg_top[] = "msg_top";
const char after[] = "after";
const char after_fx[] = "after_fx";
const char is_visible[] = "is_visible";
const char show[] = "show";
const char hide[] = "hide";
const char move[] = "move";
const char set_z[] = "set_z";
const char rotate[] = "rotate";
const char blend[] = "blend";
const char particles[] = "particles";
const char emit[] = "emit";
const char pre_emit[] = "pre_emit";
const char set_image[] = "set_image";
const char get_local_text[] = "get_local_text";
const char get_local_number[] = "get_local_number";
const char get_local_time[] = "get_local_time";
const char set_text[] = "set_text";
const char text_color_r[] = "text_color_r";
const char text_color_g[] = "text_color_g";
const char text_color_b[] = "text_color_b";
const char string_slice[] = "string_slice";
const char string_split[] = "string_split";
const char string_contains[] = "string_contains";
const char get_picked_element[] = "get_picked_element";
const char get_scene[] = "get_scene";
const char get_scene_state[] = "get_scene_state";
const char get_group[] = "get_group";
const char set_tooltip[] = "set_tooltip";
const char set_parent[] = "set_parent";
const char link_element[] = "link_element";
const char unlink_element[] = "unlink_element";
const char set_input_text[] = "set_input_text";
const char animate[] = "animate";
const char animate_fx[] = "animate_fx";
const char after_animate[] = "after_animate";
const char after_animate_fx[] = "after_animate_fx";
const char fadein[] = "fadein";
const char fadein_fx[] = "fadein_fx";
const char fadeout[] = "fadeout";
const char fadeout_fx[] = "fadeout_fx";
const char invert[] = "invert";
const char invert_fx[] = "invert_fx";
const char event[] = "event";
const char signal[] = "signal";
const char wait[] = "wait";
const char abort[] = "abort";
const char sound[] = "sound";
const char video[] = "video";
const char highlight[] = "highlight";
const char pause_all_voice[] = "pause_all_voice";
const char pause_sounds[] = "pause_sounds";
const char control_sound[] = "control_sound";
const char hover_sound[] = "hover_sound";
const char music[] = "music";
const char pick[] = "pick";
const char use[] = "use";
const char untake[] = "untake";
const char goto_[] = "goto";
const char check_location_tasks[] = "check_location_tasks";
const char goto_clean[] = "goto_clean";
const char task[] = "task";
const char action[] = "action";
const char disable[] = "disable";
const char enable[] = "enable";
const char complete[] = "complete";
const char tmp_disable_all_tasks[] = "tmp_disable_all_tasks";
const char enable_tmp_disabled_tasks[] = "enable_tmp_disabled_tasks";
const char tmp_disable_all_actions[] = "tmp_disable_all_actions";
const char enable_tmp_disabled_actions[] = "enable_tmp_disabled_actions";
const char task_add[] = "task_add";
const char get_tasks_for_scene[] = "get_tasks_for_scene";
const char on[] = "on";
const char on_hint[] = "on_hint";
const char on_look[] = "on_look";
const char on_pick[] = "on_pick";
const char on_use[] = "on_use";
const char on_dummy_use[] = "on_dummy_use";
const char on_goto[] = "on_goto";
const char on_start_move[] = "on_start_move";
const char on_move[] = "on_move";
const char on_slide[] = "on_slide";
const char on_end_move[] = "on_end_move";
const char on_rotate[] = "on_rotate";
const char on_click[] = "on_click";
const char on_pressed[] = "on_pressed";
const char on_released[] = "on_released";
const char on_hover[] = "on_hover";
const char on_hovering[] = "on_hovering";
const char on_mouse_out[] = "on_mouse_out";
const char skip_to[] = "skip_to";
const char BACKDROP[] = "BACKDROP";
const char BACKGROUND[] = "BACKGROUND";
const char BACKGROUND_ROOT[] = "BACKGROUND_ROOT";
const char zqj_ads[] = "zqj_ads";
const char zqj_rate[] = "zqj_rate";
const char zqj_give_feedback[] = "zqj_give_feedback";
const char zqj_more_games[] = "zqj_more_games";
const char zqj_isplash[] = "zqj_isplash";
const char zqj_tell_friend[] = "zqj_tell_friend";
const char zqj_support[] = "zqj_support";
const char zqj_privacy[] = "zqj_privacy";
const char zqj_terms[] = "zqj_terms";
const char zqj_report[] = "zqj_report";
const char zqj_unlock_achievement[] = "zqj_unlock_achievement";
const char zqj_custom_report[] = "zqj_custom_report";
const char zqj_app_install[] = "zqj_app_install";
const char zqj_strategy_guide[] = "zqj_strategy_guide";
const char zqj_app_open[] = "zqj_app_open";
const char ios_lock_rotation[] = "ios_lock_rotation";
const char zqj_splash[] = "zqj_splash";
const char ios_device_autolock[] = "ios_device_autolock";
const char ios_refresh_wifi_state[] = "ios_refresh_wifi_state";
const char ios_network_state[] = "ios_network_state";
const char ios_force_reset_zoom[] = "ios_force_reset_zoom";
const char ios_smooth_reset_zoom[] = "ios_smooth_reset_zoom";
const char mobile_share_wallpaper[] = "mobile_share_wallpaper";
const char draw_init[] = "draw_init";
const char draw_eraser[] = "draw_eraser";
const char draw_total_alpha[] = "draw_total_alpha";
const char draw_restore[] = "draw_restore";
const char hash[] = "hash";
const char math[] = "math";
const char text_to_number[] = "text_to_number";
const char if2[] = "if2";
const char if3[] = "if3";
const char if4[] = "if4";
const char video_seek[] = "video_seek";
const char video_play[] = "video_play";
const char video_pause[] = "video_pause";
const char beizer_animate[] = "beizer_animate";
const char beizer_animate_fx[] = "beizer_animate_fx";
const char inventory_state[] = "inventory_state";
const char set_sprite_animation[] = "set_sprite_animation";
const char ambiental_sounds[] = "ambiental_sounds";
const char force_inherit_z[] = "force_inherit_z";
const char close_all_scenes[] = "close_all_scenes";
const char get_time_sec[] = "get_time_sec";
const char get_time_sec_local[] = "get_time_sec_local";
const char get_timestamp[] = "get_timestamp";
const char get_timestamp_local[] = "get_timestamp_local";
const char get_app_running_time[] = "get_app_running_time";
const char is_timestamp_server_time[] = "is_timestamp_server_time";
const char sub_time[] = "sub_time";
const char m3_reset_match[] = "m3_reset_match";
const char m3_pause_match[] = "m3_pause_match";
const char m3_resume_match[] = "m3_resume_match";
const char m3_clear_match_color[] = "m3_clear_match_color";
const char m3_activate_powerup[] = "m3_activate_powerup";
const char m3_set_frozen_item[] = "m3_set_frozen_item";
const char m3_clear_frozen_item[] = "m3_clear_frozen_item";
const char m3_add_falling_item[] = "m3_add_falling_item";
const char m3_match_playback[] = "m3_match_playback";
const char m3_add_record_item[] = "m3_add_record_item";
const char m3_slide_in_item[] = "m3_slide_in_item";
const char m3_heal_gel_item[] = "m3_heal_gel_item";
const char m3_set_gel_state[] = "m3_set_gel_state";
const char m3_kill_gel_item[] = "m3_kill_gel_item";
const char m3_get_random_gel_item[] = "m3_get_random_gel_item";
const char m3_shuffle_table[] = "m3_shuffle_table";
const char m3_effect_done[] = "m3_effect_done";
const char m3_effect_callback[] = "m3_effect_callback";
const char m3_add_to_spotlight[] = "m3_add_to_spotlight";
const char m3_clear_spotlight[] = "m3_clear_spotlight";
const char m3_redraw_spotlight[] = "m3_redraw_spotlight";
const char m3_add_spotlight_by_row_column[] = "m3_add_spotlight_by_row_column";
const char m3_add_spotlight_text[] = "m3_add_spotlight_text";
const char m3_add_spotlight_text_key[] = "m3_add_spotlight_text_key";
const char m3_element_position[] = "m3_element_position";
const char m3_get_element[] = "m3_get_element";
const char m3_get_coin_position[] = "m3_get_coin_position";
const char m3_is_element_special[] = "m3_is_element_special";
const char m3_emit[] = "m3_emit";
const char m3_get_random_elements_pos_seq[] = "m3_get_random_elements_pos_seq";
const char m3_random_element_pos[] = "m3_random_element_pos";
const char m3_boss_throw_rock[] = "m3_boss_throw_rock";
const char m3_boss_clear_rock[] = "m3_boss_clear_rock";
const char m3_boss_clear_all_rocks[] = "m3_boss_clear_all_rocks";
const char m3_get_stones_count[] = "m3_get_stones_count";
const char m3_block_elements_fall[] = "m3_block_elements_fall";
const char m3_element_type[] = "m3_element_type";
const char m3_get_precharm_of_type[] = "m3_get_precharm_of_type";
const char m3_set_wheel_element[] = "m3_set_wheel_element";
const char m3_remove_wheel_element[] = "m3_remove_wheel_element";
const char m3_fly_to_coin_plane[] = "m3_fly_to_coin_plane";
const char m3_rocket[] = "m3_rocket";
const char m3_rocket_fire[] = "m3_rocket_fire";
const char m3_rocket_fire_random[] = "m3_rocket_fire_random";
const char m3_rocket_clear_all[] = "m3_rocket_clear_all";
const char m3_rocket_fire_at_element[] = "m3_rocket_fire_at_element";
const char m3_create_fog[] = "m3_create_fog";
const char m3_clear_fog[] = "m3_clear_fog";
const char m3_infinite_hummers[] = "m3_infinite_hummers";
const char m3_rotate_table[] = "m3_rotate_table";
const char m3_start_end_game[] = "m3_start_end_game";
const char m3_get_moss_elements[] = "m3_get_moss_elements";
const char m3_get_ivy_count[] = "m3_get_ivy_count";
const char m3_get_chains_count[] = "m3_get_chains_count";
const char m3_slot_mechanics[] = "m3_slot_mechanics";
const char m3_wheel_mechanics[] = "m3_wheel_mechanics";
const char m3_are_controllers_running[] = "m3_are_controllers_running";
const char m3_are_specials_active[] = "m3_are_specials_active";
const char m3_get_death_bomb_count[] = "m3_get_death_bomb_count";
const char m3_bomb_cooler[] = "m3_bomb_cooler";
const char m3_bomb_explode[] = "m3_bomb_explode";
const char m3_get_spider_web_count[] = "m3_get_spider_web_count";
const char m3_spiderweb[] = "m3_spiderweb";
const char m3_create_ivy[] = "m3_create_ivy";
const char m3_create_cage[] = "m3_create_cage";
const char m3_create_gel[] = "m3_create_gel";
const char m3_create_random_cage[] = "m3_create_random_cage";
const char m3_heal_ivy[] = "m3_heal_ivy";
const char m3_get_level_data[] = "m3_get_level_data";
const char m3_set_sticky_element[] = "m3_set_sticky_element";
const char m3_set_fire_element[] = "m3_set_fire_element";
const char m3_is_swapcontroller_running[] = "m3_is_swapcontroller_running";
const char m3_can_show_arcane_bonus[] = "m3_can_show_arcane_bonus";
const char m3_get_pos_for_row_col[] = "m3_get_pos_for_row_col";
const char m3_get_random_element[] = "m3_get_random_element";
const char m3_get_special_count[] = "m3_get_special_count";
const char m3_set_shader[] = "m3_set_shader";
const char m3_convert_random_element[] = "m3_convert_random_element";
const char m3_convert_element[] = "m3_convert_element";
const char m3_arcane_blast_random[] = "m3_arcane_blast_random";
const char m3_map_get_level_xy[] = "m3_map_get_level_xy";
const char m3_boss_switch_droppable[] = "m3_boss_switch_droppable";
const char m3_grey[] = "m3_grey";
const char m3_add_fly[] = "m3_add_fly";
const char m3_change_fly_tick[] = "m3_change_fly_tick";
const char m3_change_fly_pos[] = "m3_change_fly_pos";
const char m3_change_flies[] = "m3_change_flies";
const char m3_get_search_count[] = "m3_get_search_count";
const char m3_get_fly_match_inprogress[] = "m3_get_fly_match_inprogress";
const char m3_count_flies[] = "m3_count_flies";
const char m3_fire_target[] = "m3_fire_target";
const char m3_fire[] = "m3_fire";
const char m3_fire_target_clear[] = "m3_fire_target_clear";
const char m3_fire_clear[] = "m3_fire_clear";
const char m3_map_currency[] = "m3_map_currency";
const char m3_spell_count_target[] = "m3_spell_count_target";
const char m3_spell_count[] = "m3_spell_count";
const char m3_count_scrolls_waiting[] = "m3_count_scrolls_waiting";
const char m3_boss_attack_position[] = "m3_boss_attack_position";
const char m3_coin_destroyed[] = "m3_coin_destroyed";
const char m3_gibers_dizzy[] = "m3_gibers_dizzy";
const char always_10[] = "always_10";
const char m3_activate_charms[] = "m3_activate_charms";
const char m3_get_tentacle_health[] = "m3_get_tentacle_health";
const char m3_add_tentacle[] = "m3_add_tentacle";
const char m3_tentacle_tick[] = "m3_tentacle_tick";
const char m3_hide_tentacles[] = "m3_hide_tentacles";
const char m3_shift_path[] = "m3_shift_path";
const char m3_blockingcontroller_running[] = "m3_blockingcontroller_running";
const char m3_firefly[] = "m3_firefly";
const char m3_map_refresh[] = "m3_map_refresh";
const char m3_map_enable_levels[] = "m3_map_enable_levels";
const char set_font[] = "set_font";
const char report_event[] = "report_event";
const char spline_get_between_points[] = "spline_get_between_points";
const char spline_get_point_at[] = "spline_get_point_at";
const char spline_marker_element[] = "spline_marker_element";
const char f2p_map_reload[] = "f2p_map_reload";
const char quelmorrow_set_theme[] = "quelmorrow_set_theme";
const char map_get_position[] = "map_get_position";
const char m3_map_get_wheel_node[] = "m3_map_get_wheel_node";
const char map_set_position[] = "map_set_position";
const char map_set_node_position[] = "map_set_node_position";
const char map_get_node_position[] = "map_get_node_position";
const char map_get_animation_status[] = "map_get_animation_status";
const char map_get_spine[] = "map_get_spine";
const char map_get_node_info[] = "map_get_node_info";
const char map_get_node[] = "map_get_node";
const char map_quest_node_by_reward[] = "map_quest_node_by_reward";
const char map_quest_get_item[] = "map_quest_get_item";
const char m3_animate_win_coins[] = "m3_animate_win_coins";
const char m3_animate_win_coins_pos[] = "m3_animate_win_coins_pos";
const char m3_are_coins_animating[] = "m3_are_coins_animating";
const char map_get_portal[] = "map_get_portal";
const char map_set_collector_progress[] = "map_set_collector_progress";
const char map_disable_collector[] = "map_disable_collector";
const char map_force_reward_text[] = "map_force_reward_text";
const char map_side_quest_state[] = "map_side_quest_state";
const char map_get_side_quest_state[] = "map_get_side_quest_state";
const char map_side_level_node[] = "map_side_level_node";
const char map_count_collected_items[] = "map_count_collected_items";
const char map_side_quest_rewards_collected[] = "map_side_quest_rewards_collected";
const char map_portal_node[] = "map_portal_node";
const char new_untangle_string[] = "new_untangle_string";
const char clear_untangle_strings[] = "clear_untangle_strings";
const char effect_finish_on_element[] = "effect_finish_on_element";
const char effect_finish[] = "effect_finish";
const char effect_remove[] = "effect_remove";
const char effect_move[] = "effect_move";
const char effect_sand[] = "effect_sand";
const char effect_rotate[] = "effect_rotate";
const char effect_rotate_to[] = "effect_rotate_to";
const char effect_changepage[] = "effect_changepage";
const char effect_wobble[] = "effect_wobble";
const char effect_wobble_once[] = "effect_wobble_once";
const char effect_rope[] = "effect_rope";
const char effect_blackhole[] = "effect_blackhole";
const char effect_rotate_around[] = "effect_rotate_around";
const char effect_brush[] = "effect_brush";
const char effect_explode[] = "effect_explode";
const char effect_tick[] = "effect_tick";
const char effect_stretch[] = "effect_stretch";
const char effect_gradient[] = "effect_gradient";
const char is_collided[] = "is_collided";
const char in_element[] = "in_element";
const char render[] = "render";
const char elements_by_name[] = "elements_by_name";
const char if_task[] = "if_task";
const char if_element[] = "if_element";
const char if_number[] = "if_number";
const char if_text[] = "if_text";
const char if_group[] = "if_group";
const char if_sound[] = "if_sound";
const char if_scene[] = "if_scene";
const char if_function[] = "if_function";
const char if_array[] = "if_array";
const char if_signal[] = "if_signal";
const char if_particle[] = "if_particle";
const char if_video[] = "if_video";
const char if_type[] = "if_type";
const char count_array[] = "count_array";
const char array_count[] = "array_count";
const char sort_array[] = "sort_array";
const char array_sort[] = "array_sort";
const char map_array[] = "map_array";
const char get_type[] = "get_type";
const char cam_transform[] = "cam_transform";
const char effect_ghostin[] = "effect_ghostin";
const char effect_ghostout[] = "effect_ghostout";
const char effect_ghostin_fx[] = "effect_ghostin_fx";
const char effect_ghostout_fx[] = "effect_ghostout_fx";
const char effect_hoverin[] = "effect_hoverin";
const char effect_hoverout[] = "effect_hoverout";
const char effect_hoverin_fx[] = "effect_hoverin_fx";
const char effect_hoverout_fx[] = "effect_hoverout_fx";
const char execute_immediately[] = "execute_immediately";
const char sp_set_mix[] = "sp_set_mix";
const char sp_mix_all[] = "sp_mix_all";
const char sp_set_skin[] = "sp_set_skin";
const char sp_show_slot[] = "sp_show_slot";
const char sp_animate[] = "sp_animate";
const char sp_after_animate[] = "sp_after_animate";
const char sp_after_loop[] = "sp_after_loop";
const char sp_after_event[] = "sp_after_event";
const char sp_rotate_slot[] = "sp_rotate_slot";
const char sp_copy_animation[] = "sp_copy_animation";
const char sp_show_parent_slot[] = "sp_show_parent_slot";
const char sp_seek[] = "sp_seek";
const char sp_attach_element[] = "sp_attach_element";
const char sp_dettach_element[] = "sp_dettach_element";
const char sp_set_speed[] = "sp_set_speed";
const char sp_load[] = "sp_load";
const char sp_unload[] = "sp_unload";
const char dump[] = "dump";
const char obj_to_store[] = "obj_to_store";
const char store_to_obj[] = "store_to_obj";
const char store_to_obj_cloud[] = "store_to_obj_cloud";
const char reset_obj[] = "reset_obj";
const char new_object[] = "new_object";
const char zelq_login[] = "zelq_login";
const char zelq_get_username[] = "zelq_get_username";
const char zelq_set_userimage[] = "zelq_set_userimage";
const char zelq_get_facebook_state[] = "zelq_get_facebook_state";
const char zelq_get_number_of_friends[] = "zelq_get_number_of_friends";
const char zelq_get_id[] = "zelq_get_id";
const char delete_bucket[] = "delete_bucket";
const char fetch_gifts[] = "fetch_gifts";
const char fetch_unaccepted_gifts[] = "fetch_unaccepted_gifts";
const char fetch_gift_requests[] = "fetch_gift_requests";
const char send_gift[] = "send_gift";
const char send_gift_request[] = "send_gift_request";
const char accept_gift[] = "accept_gift";
const char accept_gift_request[] = "accept_gift_request";
const char reject_gift[] = "reject_gift";
const char reject_gift_request[] = "reject_gift_request";
const char gift_get_friends[] = "gift_get_friends";
const char refresh_mailbox[] = "refresh_mailbox";
const char get_snail_mail[] = "get_snail_mail";
const char get_brag_mail[] = "get_brag_mail";
const char mark_as_read[] = "mark_as_read";
const char send_snail_mail[] = "send_snail_mail";
const char broadcast_snail_mail[] = "broadcast_snail_mail";
const char send_brag_mail[] = "send_brag_mail";
const char broadcast_brag_mail[] = "broadcast_brag_mail";
const char rating_dialog[] = "rating_dialog";
const char get_bundle_version[] = "get_bundle_version";
const char get_gc_id[] = "get_gc_id";
const char fetch_server_time[] = "fetch_server_time";
const char get_start_day_time[] = "get_start_day_time";
const char time_was_before[] = "time_was_before";
const char play_cached_sound[] = "play_cached_sound";
const char get_build_type[] = "get_build_type";
const char ios_schedule_notification[] = "ios_schedule_notification";
const char ios_cancel_notification[] = "ios_cancel_notification";
const char ios_cancel_all_notifications[] = "ios_cancel_all_notifications";
const char ios_register_for_push[] = "ios_register_for_push";
const char ios_is_registered_for_push[] = "ios_is_registered_for_push";
const char fb_share[] = "fb_share";
const char fb_share_detailed[] = "fb_share_detailed";
const char fb_share_tagged[] = "fb_share_tagged";
const char fb_post_to_friends_wall[] = "fb_post_to_friends_wall";
const char fb_requests_dialog[] = "fb_requests_dialog";
const char fb_friend_for_zelq_id[] = "fb_friend_for_zelq_id";
const char leaderboard_post_score[] = "leaderboard_post_score";
const char leaderboard_retrieve_scores[] = "leaderboard_retrieve_scores";
const char leaderboard_set_image[] = "leaderboard_set_image";
const char get_available_disk_space[] = "get_available_disk_space";
const char get_internet_state[] = "get_internet_state";
const char f2p_unlock_achievement[] = "f2p_unlock_achievement";
const char f2p_report_achievement_progress[] = "f2p_report_achievement_progress";
const char f2p_show_achievement_window[] = "f2p_show_achievement_window";
const char f2p_reset_achievements[] = "f2p_reset_achievements";
const char f2p_player_logged_in[] = "f2p_player_logged_in";
const char f2p_player_logged_in_game_center[] = "f2p_player_logged_in_game_center";
const char bundle_register_all[] = "bundle_register_all";
const char bundle_download[] = "bundle_download";
const char bundle_check[] = "bundle_check";
const char bundle_get_progress[] = "bundle_get_progress";

// The second match-3 game's command words and property names.
const char table[] = "table";
const char figure[] = "figure";
const char drop_side[] = "drop_side";
const char drop_speed[] = "drop_speed";
const char allow_drop[] = "allow_drop";
const char allow_select[] = "allow_select";
const char allow_match[] = "allow_match";
const char detach_figure[] = "detach_figure";
const char get_figures[] = "get_figures";
const char get_figure[] = "get_figure";
const char sleep_time[] = "sleep_time";
const char effect_whirl[] = "effect_whirl";
const char effect_end[] = "effect_end";
const char count_by_index[] = "count_by_index";
const char emit_pulse[] = "emit_pulse";
const char hint_time[] = "hint_time";
const char hint_duration[] = "hint_duration";
const char hint_down_arrow_time[] = "hint_down_arrow_time";
const char disable_input[] = "disable_input";
const char reset[] = "reset";
const char fire_light_surf[] = "fire_light_surf";
const char row[] = "row";
const char column[] = "column";
const char rows_count[] = "rows_count";
const char required_distance[] = "required_distance";
const char columns_count[] = "columns_count";
const char isAllowedDrop[] = "isAllowedDrop";
const char isAllowedSelect[] = "isAllowedSelect";
const char isAllowedMatch[] = "isAllowedMatch";

const char* const kAll[kCount] = {
  picked, used, count, state, mark_active, is_plus, max_count, total_count, hover_pointer, disable_scene,
  disable_template, w, h, x1, x2, y1, y2, x, y, scale, abs_x, abs_y, angle, abs_angle, alpha, sx, sy, z,
  no_serialize, ho_text_x, ho_text_y, offset_z, rgba, active, no_hint, cx, cy, index, tooltip_active,
  pro_active, text_key, text, chars_count, chars_speed, text_width, text_offset_x, text_offset_y,
  text_hover_force, current_frame, inventory, scene, name, local_name, parent_scene, main_group, flip_x,
  flip_y, vspace, r, g, b, a, parent, clear_focus, emit_stop, ignore_camera, current_iteration, show_tooltip,
  total_items, goto_scene, element, is_system, is_gameplay, is_zoom_zone, is_mini_game, is_ho, is_iho, is_kho,
  is_enabled, is_completed, is_defined, is_cutscene, is_dia, z_index, open, open_transparent, opened, close,
  clone_element, closed, enter, entered, leaving, leave, idle, waiting, always, dummy_click, ho_init,
  ho_finish, crash_game, get_tasks_with_no_sound, include, init, do_, quit, restart, survey, change_content,
  generate_content, push_content, pop_content, open_link, save_wallpapers, screenshoot, save_soundtrack,
  reset_profile, load_profile, save_profile, save_profiles, if_, while_, for_, for_each, fun, call, abs, set,
  add, sub, mul, div, sqrt, pow, sin, cos, atan, floor, modulo, shuffle_array, shuffle_array_a, set_int,
  set_random, in_radius, get_distance, get_at_angle, lines_intersect, text_to_group, group_add, group_remove,
  print, call_stack, msg, msg_top, after, after_fx, is_visible, show, hide, move, set_z, rotate, blend,
  particles, emit, pre_emit, set_image, get_local_text, get_local_number, get_local_time, set_text,
  text_color_r, text_color_g, text_color_b, string_slice, string_split, string_contains, get_picked_element,
  get_scene, get_scene_state, get_group, set_tooltip, set_parent, link_element, unlink_element,
  set_input_text, animate, animate_fx, after_animate, after_animate_fx, fadein, fadein_fx, fadeout,
  fadeout_fx, invert, invert_fx, event, signal, wait, abort, sound, video, highlight, pause_all_voice,
  pause_sounds, control_sound, hover_sound, music, pick, use, untake, goto_, check_location_tasks, goto_clean,
  task, action, disable, enable, complete, tmp_disable_all_tasks, enable_tmp_disabled_tasks,
  tmp_disable_all_actions, enable_tmp_disabled_actions, task_add, get_tasks_for_scene, on, on_hint, on_look,
  on_pick, on_use, on_dummy_use, on_goto, on_start_move, on_move, on_slide, on_end_move, on_rotate, on_click,
  on_pressed, on_released, on_hover, on_hovering, on_mouse_out, skip_to, BACKDROP, BACKGROUND,
  BACKGROUND_ROOT, zqj_ads, zqj_rate, zqj_give_feedback, zqj_more_games, zqj_isplash, zqj_tell_friend,
  zqj_support, zqj_privacy, zqj_terms, zqj_report, zqj_unlock_achievement, zqj_custom_report, zqj_app_install,
  zqj_strategy_guide, zqj_app_open, ios_lock_rotation, zqj_splash, ios_device_autolock,
  ios_refresh_wifi_state, ios_network_state, ios_force_reset_zoom, ios_smooth_reset_zoom,
  mobile_share_wallpaper, draw_init, draw_eraser, draw_total_alpha, draw_restore, hash, math, text_to_number,
  if2, if3, if4, video_seek, video_play, video_pause, beizer_animate, beizer_animate_fx, inventory_state,
  set_sprite_animation, ambiental_sounds, force_inherit_z, close_all_scenes, get_time_sec, get_time_sec_local,
  get_timestamp, get_timestamp_local, get_app_running_time, is_timestamp_server_time, sub_time,
  m3_reset_match, m3_pause_match, m3_resume_match, m3_clear_match_color, m3_activate_powerup,
  m3_set_frozen_item, m3_clear_frozen_item, m3_add_falling_item, m3_match_playback, m3_add_record_item,
  m3_slide_in_item, m3_heal_gel_item, m3_set_gel_state, m3_kill_gel_item, m3_get_random_gel_item,
  m3_shuffle_table, m3_effect_done, m3_effect_callback, m3_add_to_spotlight, m3_clear_spotlight,
  m3_redraw_spotlight, m3_add_spotlight_by_row_column, m3_add_spotlight_text, m3_add_spotlight_text_key,
  m3_element_position, m3_get_element, m3_get_coin_position, m3_is_element_special, m3_emit,
  m3_get_random_elements_pos_seq, m3_random_element_pos, m3_boss_throw_rock, m3_boss_clear_rock,
  m3_boss_clear_all_rocks, m3_get_stones_count, m3_block_elements_fall, m3_element_type,
  m3_get_precharm_of_type, m3_set_wheel_element, m3_remove_wheel_element, m3_fly_to_coin_plane, m3_rocket,
  m3_rocket_fire, m3_rocket_fire_random, m3_rocket_clear_all, m3_rocket_fire_at_element, m3_create_fog,
  m3_clear_fog, m3_infinite_hummers, m3_rotate_table, m3_start_end_game, m3_get_moss_elements,
  m3_get_ivy_count, m3_get_chains_count, m3_slot_mechanics, m3_wheel_mechanics, m3_are_controllers_running,
  m3_are_specials_active, m3_get_death_bomb_count, m3_bomb_cooler, m3_bomb_explode, m3_get_spider_web_count,
  m3_spiderweb, m3_create_ivy, m3_create_cage, m3_create_gel, m3_create_random_cage, m3_heal_ivy,
  m3_get_level_data, m3_set_sticky_element, m3_set_fire_element, m3_is_swapcontroller_running,
  m3_can_show_arcane_bonus, m3_get_pos_for_row_col, m3_get_random_element, m3_get_special_count,
  m3_set_shader, m3_convert_random_element, m3_convert_element, m3_arcane_blast_random, m3_map_get_level_xy,
  m3_boss_switch_droppable, m3_grey, m3_add_fly, m3_change_fly_tick, m3_change_fly_pos, m3_change_flies,
  m3_get_search_count, m3_get_fly_match_inprogress, m3_count_flies, m3_fire_target, m3_fire,
  m3_fire_target_clear, m3_fire_clear, m3_map_currency, m3_spell_count_target, m3_spell_count,
  m3_count_scrolls_waiting, m3_boss_attack_position, m3_coin_destroyed, m3_gibers_dizzy, always_10,
  m3_activate_charms, m3_get_tentacle_health, m3_add_tentacle, m3_tentacle_tick, m3_hide_tentacles,
  m3_shift_path, m3_blockingcontroller_running, m3_firefly, m3_map_refresh, m3_map_enable_levels, set_font,
  report_event, spline_get_between_points, spline_get_point_at, spline_marker_element, f2p_map_reload,
  quelmorrow_set_theme, map_get_position, m3_map_get_wheel_node, map_set_position, map_set_node_position,
  map_get_node_position, map_get_animation_status, map_get_spine, map_get_node_info, map_get_node,
  map_quest_node_by_reward, map_quest_get_item, m3_animate_win_coins, m3_animate_win_coins_pos,
  m3_are_coins_animating, map_get_portal, map_set_collector_progress, map_disable_collector,
  map_force_reward_text, map_side_quest_state, map_get_side_quest_state, map_side_level_node,
  map_count_collected_items, map_side_quest_rewards_collected, map_portal_node, new_untangle_string,
  clear_untangle_strings, effect_finish_on_element, effect_finish, effect_remove, effect_move, effect_sand,
  effect_rotate, effect_rotate_to, effect_changepage, effect_wobble, effect_wobble_once, effect_rope,
  effect_blackhole, effect_rotate_around, effect_brush, effect_explode, effect_tick, effect_stretch,
  effect_gradient, is_collided, in_element, render, elements_by_name, if_task, if_element, if_number, if_text,
  if_group, if_sound, if_scene, if_function, if_array, if_signal, if_particle, if_video, if_type, count_array,
  array_count, sort_array, array_sort, map_array, get_type, cam_transform, effect_ghostin, effect_ghostout,
  effect_ghostin_fx, effect_ghostout_fx, effect_hoverin, effect_hoverout, effect_hoverin_fx,
  effect_hoverout_fx, execute_immediately, sp_set_mix, sp_mix_all, sp_set_skin, sp_show_slot, sp_animate,
  sp_after_animate, sp_after_loop, sp_after_event, sp_rotate_slot, sp_copy_animation, sp_show_parent_slot,
  sp_seek, sp_attach_element, sp_dettach_element, sp_set_speed, sp_load, sp_unload, dump, obj_to_store,
  store_to_obj, store_to_obj_cloud, reset_obj, new_object, zelq_login, zelq_get_username, zelq_set_userimage,
  zelq_get_facebook_state, zelq_get_number_of_friends, zelq_get_id, delete_bucket, fetch_gifts,
  fetch_unaccepted_gifts, fetch_gift_requests, send_gift, send_gift_request, accept_gift, accept_gift_request,
  reject_gift, reject_gift_request, gift_get_friends, refresh_mailbox, get_snail_mail, get_brag_mail,
  mark_as_read, send_snail_mail, broadcast_snail_mail, send_brag_mail, broadcast_brag_mail, rating_dialog,
  get_bundle_version, get_gc_id, fetch_server_time, get_start_day_time, time_was_before, play_cached_sound,
  get_build_type, ios_schedule_notification, ios_cancel_notification, ios_cancel_all_notifications,
  ios_register_for_push, ios_is_registered_for_push, fb_share, fb_share_detailed, fb_share_tagged,
  fb_post_to_friends_wall, fb_requests_dialog, fb_friend_for_zelq_id, leaderboard_post_score,
  leaderboard_retrieve_scores, leaderboard_set_image, get_available_disk_space, get_internet_state,
  f2p_unlock_achievement, f2p_report_achievement_progress, f2p_show_achievement_window,
  f2p_reset_achievements, f2p_player_logged_in, f2p_player_logged_in_game_center, bundle_register_all,
  bundle_download, bundle_check, bundle_get_progress,
  table, figure, drop_side, drop_speed, allow_drop, allow_select, allow_match, detach_figure, get_figures,
  get_figure, sleep_time, effect_whirl, effect_end, count_by_index, emit_pulse, hint_time, hint_duration,
  hint_down_arrow_time, disable_input, reset, fire_light_surf, row, column, rows_count, required_distance,
  columns_count, isAllowedDrop, isAllowedSelect, isAllowedMatch,
};

}  // namespace HoBuiltinNames
