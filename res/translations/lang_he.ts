<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="he">
<context>
    <name></name>
    <message id="app.errors.initialization_error">
        <source>Initialization error</source>
        <translation>Initialization error</translation>
    </message>
    <message id="app.settings.auto_run_video">
        <source>Start live video at start-up</source>
        <translation>Start live video at start-up</translation>
    </message>
    <message id="app.settings.auto_run_wizard">
        <source>Start the setup wizard at start-up</source>
        <translation>Start the setup wizard at start-up</translation>
    </message>
    <message id="app.settings.hardware_acceleration">
        <source>Hardware acceleration</source>
        <translation>Hardware acceleration</translation>
    </message>
    <message id="app.settings.language">
        <source>Language</source>
        <translation>Language</translation>
    </message>
    <message id="app.settings.prefer_high_quality">
        <source>Prefer high-quality video</source>
        <translation>Prefer high-quality video</translation>
    </message>
    <message id="app.settings.required_restart_request">
        <source>The application must restart to change the language. Restart now?</source>
        <translation>The application must restart to change the language. Restart now?</translation>
    </message>
    <message id="app.settings.snapshots_dir_w_colon">
        <source>Snapshots folder:</source>
        <translation>Snapshots folder:</translation>
    </message>
    <message id="common.buttons.add">
        <source>Add</source>
        <translation>Add</translation>
    </message>
    <message id="common.buttons.apply">
        <source>Apply</source>
        <translation>Apply</translation>
    </message>
    <message id="common.buttons.archive">
        <source>Archive</source>
        <translation>Archive</translation>
    </message>
    <message id="common.buttons.back">
        <source>Back</source>
        <translation>Back</translation>
    </message>
    <message id="common.buttons.calendar">
        <source>Calendar</source>
        <translation>Calendar</translation>
    </message>
    <message id="common.buttons.cancel">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="common.buttons.change_password">
        <source>Change password</source>
        <translation>Change password</translation>
    </message>
    <message id="common.buttons.clear">
        <source>Clear</source>
        <translation>Clear</translation>
    </message>
    <message id="common.buttons.close">
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message id="common.buttons.copy">
        <source>Copy</source>
        <translation>Copy</translation>
    </message>
    <message id="common.buttons.create">
        <source>Create</source>
        <translation>Create</translation>
    </message>
    <message id="common.buttons.delete">
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message id="common.buttons.disable">
        <source>Disable</source>
        <translation>Disable</translation>
    </message>
    <message id="common.buttons.done">
        <source>Done</source>
        <translation>Done</translation>
    </message>
    <message id="common.buttons.edit">
        <source>Edit</source>
        <translation>Edit</translation>
    </message>
    <message id="common.buttons.enable">
        <source>Enable</source>
        <translation>Enable</translation>
    </message>
    <message id="common.buttons.faster">
        <source>Faster</source>
        <translation>Faster</translation>
    </message>
    <message id="common.buttons.full_screen">
        <source>Full screen</source>
        <translation>Full screen</translation>
    </message>
    <message id="common.buttons.live">
        <source>Live</source>
        <translation>Live</translation>
    </message>
    <message id="common.buttons.mic">
        <source>Microphone</source>
        <translation>Microphone</translation>
    </message>
    <message id="common.buttons.no">
        <source>No</source>
        <translation>No</translation>
    </message>
    <message id="common.buttons.off">
        <source>Off</source>
        <translation>Off</translation>
    </message>
    <message id="common.buttons.ok">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="common.buttons.on">
        <source>On</source>
        <translation>On</translation>
    </message>
    <message id="common.buttons.paste">
        <source>Paste</source>
        <translation>Paste</translation>
    </message>
    <message id="common.buttons.pause">
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message id="common.buttons.play_video">
        <source>Play video</source>
        <translation>Play video</translation>
    </message>
    <message id="common.buttons.ptz">
        <source>PTZ</source>
        <translation>PTZ</translation>
    </message>
    <message id="common.buttons.ptz.down">
        <source>Down</source>
        <translation>Down</translation>
    </message>
    <message id="common.buttons.ptz.focus">
        <source>Focus</source>
        <translation>Focus</translation>
    </message>
    <message id="common.buttons.ptz.left">
        <source>Left</source>
        <translation>Left</translation>
    </message>
    <message id="common.buttons.ptz.right">
        <source>Right</source>
        <translation>Right</translation>
    </message>
    <message id="common.buttons.ptz.speed">
        <source>Speed</source>
        <translation>Speed</translation>
    </message>
    <message id="common.buttons.ptz.up">
        <source>Up</source>
        <translation>Up</translation>
    </message>
    <message id="common.buttons.ptz.zoom">
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message id="common.buttons.refresh">
        <source>Refresh</source>
        <translation>Refresh</translation>
    </message>
    <message id="common.buttons.save">
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message id="common.buttons.search">
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message id="common.buttons.select">
        <source>Select</source>
        <translation>Select</translation>
    </message>
    <message id="common.buttons.select_all">
        <source>Select all</source>
        <translation>Select all</translation>
    </message>
    <message id="common.buttons.select_none">
        <source>Select none</source>
        <translation>Select none</translation>
    </message>
    <message id="common.buttons.select_photo">
        <source>Select photo</source>
        <translation>Select photo</translation>
    </message>
    <message id="common.buttons.slower">
        <source>Slower</source>
        <translation>Slower</translation>
    </message>
    <message id="common.buttons.snapshot">
        <source>Snapshot</source>
        <translation>Snapshot</translation>
    </message>
    <message id="common.buttons.snapshots">
        <source>Snapshots</source>
        <translation>Snapshots</translation>
    </message>
    <message id="common.buttons.sound">
        <source>Sound</source>
        <translation>Sound</translation>
    </message>
    <message id="common.buttons.stop">
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message id="common.buttons.upgrade">
        <source>Upgrade</source>
        <translation>Upgrade</translation>
    </message>
    <message id="common.buttons.wizard_next">
        <source>Next</source>
        <translation>Next</translation>
    </message>
    <message id="common.buttons.wizard_prev">
        <source>Back</source>
        <translation>Back</translation>
    </message>
    <message id="common.buttons.yes">
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
    <message id="common.menu">
        <source>Menu</source>
        <translation>Menu</translation>
    </message>
    <message id="common.menu.search">
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message id="common.menu.settings">
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message id="common.menu.vantorel">
        <source>Firmware tool</source>
        <translation>Firmware tool</translation>
    </message>
    <message id="common.messages.applying">
        <source>Applying</source>
        <translation>Applying</translation>
    </message>
    <message id="common.messages.photos.make_snapshot.success">
        <source>Success</source>
        <translation>Success</translation>
    </message>
    <message id="common.messages.titles.confirmation">
        <source>Confirmation</source>
        <translation>Confirmation</translation>
    </message>
    <message id="common.messages.titles.error">
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message id="common.messages.titles.info">
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message id="common.messages.upgrade_available_notifications">
        <source>A new version of Zentravo is available. Download it now?</source>
        <translation>A new version of Zentravo is available. Download it now?</translation>
    </message>
    <message id="common.units.seconds.short_form">
        <source>s</source>
        <translation>s</translation>
    </message>
    <message id="connection.connecting">
        <source>Connecting</source>
        <translation>Connecting</translation>
    </message>
    <message id="connection.errors.bad_credentials">
        <source>Bad credentials</source>
        <translation>Bad credentials</translation>
    </message>
    <message id="connection.errors.connection_error">
        <source>Connection error</source>
        <translation>Connection error</translation>
    </message>
    <message id="connection.errors.offline">
        <source>Device is offline</source>
        <translation>Device is offline</translation>
    </message>
    <message id="connection.method.connection_string">
        <source>Connection string</source>
        <translation>Connection string</translation>
    </message>
    <message id="connection.method.dns">
        <source>DNS</source>
        <translation>DNS</translation>
    </message>
    <message id="connection.method.dns_w_colon">
        <source>DNS:</source>
        <translation>DNS:</translation>
    </message>
    <message id="connection.method.gateway">
        <source>Gateway</source>
        <translation>Gateway</translation>
    </message>
    <message id="connection.method.gateway_w_colon">
        <source>Gateway:</source>
        <translation>Gateway:</translation>
    </message>
    <message id="connection.method.ip_address">
        <source>IP address</source>
        <translation>IP address</translation>
    </message>
    <message id="connection.method.ip_address_w_colon">
        <source>IP address:</source>
        <translation>IP address:</translation>
    </message>
    <message id="connection.method.mac_address">
        <source>MAC address</source>
        <translation>MAC address</translation>
    </message>
    <message id="connection.method.netmask">
        <source>Netmask</source>
        <translation>Netmask</translation>
    </message>
    <message id="connection.method.netmask_w_colon">
        <source>Netmask:</source>
        <translation>Netmask:</translation>
    </message>
    <message id="connection.method.port">
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message id="devices.add_device">
        <source>Add device</source>
        <translation>Add device</translation>
    </message>
    <message id="devices.add_device.add_manually">
        <source>Add manually</source>
        <translation>Add manually</translation>
    </message>
    <message id="devices.add_device.search_in_lan">
        <source>Search in lan</source>
        <translation>Search in lan</translation>
    </message>
    <message id="devices.add_device.search_in_lan.errors.devices_not_found">
        <source>Devices not found</source>
        <translation>Devices not found</translation>
    </message>
    <message id="devices.add_device.select_device_model">
        <source>Select device model</source>
        <translation>Select device model</translation>
    </message>
    <message id="devices.add_device.select_device_model.4_cameras">
        <source>4 cameras</source>
        <translation>4 cameras</translation>
    </message>
    <message id="devices.add_device.select_device_model.8_cameras">
        <source>8 cameras</source>
        <translation>8 cameras</translation>
    </message>
    <message id="devices.confirmation.delete_device">
        <source>Delete device</source>
        <translation>Delete device</translation>
    </message>
    <message id="devices.confirmation.delete_folder">
        <source>Delete folder</source>
        <translation>Delete folder</translation>
    </message>
    <message id="devices.confirmation.delete_view">
        <source>Delete view</source>
        <translation>Delete view</translation>
    </message>
    <message id="devices.create_folder">
        <source>Create folder</source>
        <translation>Create folder</translation>
    </message>
    <message id="devices.create_folder.folder_name_w_colon">
        <source>Folder name:</source>
        <translation>Folder name:</translation>
    </message>
    <message id="devices.create_view">
        <source>Create view</source>
        <translation>Create view</translation>
    </message>
    <message id="devices.create_view.selected_cameras_w_colon">
        <source>Selected cameras:</source>
        <translation>Selected cameras:</translation>
    </message>
    <message id="devices.create_view.view_name_w_colon">
        <source>View name:</source>
        <translation>View name:</translation>
    </message>
    <message id="devices.device_settings">
        <source>Device settings</source>
        <translation>Device settings</translation>
    </message>
    <message id="devices.errors.device_is_not_supported">
        <source>Device is not supported</source>
        <translation>Device is not supported</translation>
    </message>
    <message id="devices.firmware.automatic_firmware_upgrade">
        <source>Automatic firmware upgrade</source>
        <translation>Automatic firmware upgrade</translation>
    </message>
    <message id="devices.firmware.errors.firmware_not_found">
        <source>Firmware not found</source>
        <translation>Firmware not found</translation>
    </message>
    <message id="devices.firmware.errors.service_is_not_reachable">
        <source>Service is not reachable</source>
        <translation>Service is not reachable</translation>
    </message>
    <message id="devices.firmware.errors.upgrade_failed">
        <source>Upgrade failed</source>
        <translation>Upgrade failed</translation>
    </message>
    <message id="devices.firmware.manual_firmware_upgrade">
        <source>Manual firmware upgrade</source>
        <translation>Manual firmware upgrade</translation>
    </message>
    <message id="devices.firmware.select_firmware_file">
        <source>Select firmware file</source>
        <translation>Select firmware file</translation>
    </message>
    <message id="devices.firmware.stages.changing_password">
        <source>Changing password</source>
        <translation>Changing password</translation>
    </message>
    <message id="devices.firmware.stages.complete">
        <source>Complete</source>
        <translation>Complete</translation>
    </message>
    <message id="devices.firmware.stages.downloading">
        <source>Downloading</source>
        <translation>Downloading</translation>
    </message>
    <message id="devices.firmware.stages.ready">
        <source>Ready</source>
        <translation>Ready</translation>
    </message>
    <message id="devices.firmware.stages.rebooting">
        <source>Rebooting</source>
        <translation>Rebooting</translation>
    </message>
    <message id="devices.firmware.stages.resetting">
        <source>Resetting</source>
        <translation>Resetting</translation>
    </message>
    <message id="devices.firmware.stages.setting_dhcp">
        <source>Setting dhcp</source>
        <translation>Setting dhcp</translation>
    </message>
    <message id="devices.firmware.stages.setting_static_ip">
        <source>Setting static ip</source>
        <translation>Setting static ip</translation>
    </message>
    <message id="devices.firmware.stages.upgrading">
        <source>Upgrading</source>
        <translation>Upgrading</translation>
    </message>
    <message id="devices.firmware.stages.uploading">
        <source>Uploading</source>
        <translation>Uploading</translation>
    </message>
    <message id="devices.firmware.stages.waiting">
        <source>Waiting</source>
        <translation>Waiting</translation>
    </message>
    <message id="devices.firmware.start_upgrade_now">
        <source>Start upgrade now</source>
        <translation>Start upgrade now</translation>
    </message>
    <message id="devices.folder">
        <source>Folder</source>
        <translation>Folder</translation>
    </message>
    <message id="devices.folder_settings">
        <source>Folder settings</source>
        <translation>Folder settings</translation>
    </message>
    <message id="devices.folder_w_colon">
        <source>Folder:</source>
        <translation>Folder:</translation>
    </message>
    <message id="devices.ip_address_changed">
        <source>Ip address changed</source>
        <translation>Ip address changed</translation>
    </message>
    <message id="devices.search.filter">
        <source>Filter</source>
        <translation>Filter</translation>
    </message>
    <message id="devices.search.found_devices">
        <source>Found devices</source>
        <translation>Found devices</translation>
    </message>
    <message id="devices.search.number_of_devices_count">
        <source>Devices found: %1</source>
        <translation>Devices found: %1</translation>
    </message>
    <message id="devices.search.search_timeout_w_colon">
        <source>Search time:</source>
        <translation>Search time:</translation>
    </message>
    <message id="devices.search.searching">
        <source>Searching</source>
        <translation>Searching</translation>
    </message>
    <message id="devices.settings.alarms">
        <source>Alarms</source>
        <translation>Alarms</translation>
    </message>
    <message id="devices.settings.alarms.motion_detection">
        <source>Motion detection</source>
        <translation>Motion detection</translation>
    </message>
    <message id="devices.settings.alarms.motion_detection.activate_ptz">
        <source>Activate ptz</source>
        <translation>Activate ptz</translation>
    </message>
    <message id="devices.settings.alarms.motion_detection.activate_ptz.none">
        <source>None</source>
        <translation>None</translation>
    </message>
    <message id="devices.settings.alarms.motion_detection.activate_ptz.pattern">
        <source>Pattern</source>
        <translation>Pattern</translation>
    </message>
    <message id="devices.settings.alarms.motion_detection.activate_ptz.preset">
        <source>Preset</source>
        <translation>Preset</translation>
    </message>
    <message id="devices.settings.alarms.motion_detection.activate_ptz.tour">
        <source>Tour</source>
        <translation>Tour</translation>
    </message>
    <message id="devices.settings.alarms.motion_detection.detection_area">
        <source>Detection area</source>
        <translation>Detection area</translation>
    </message>
    <message id="devices.settings.alarms.motion_detection.motion_sensitivity">
        <source>Motion sensitivity</source>
        <translation>Motion sensitivity</translation>
    </message>
    <message id="devices.settings.alarms.motion_detection.motion_sensitivity.high">
        <source>High</source>
        <translation>High</translation>
    </message>
    <message id="devices.settings.alarms.motion_detection.motion_sensitivity.higher">
        <source>Higher</source>
        <translation>Higher</translation>
    </message>
    <message id="devices.settings.alarms.motion_detection.motion_sensitivity.highest">
        <source>Highest</source>
        <translation>Highest</translation>
    </message>
    <message id="devices.settings.alarms.motion_detection.motion_sensitivity.lower">
        <source>Lower</source>
        <translation>Lower</translation>
    </message>
    <message id="devices.settings.alarms.motion_detection.motion_sensitivity.lowest">
        <source>Lowest</source>
        <translation>Lowest</translation>
    </message>
    <message id="devices.settings.alarms.motion_detection.motion_sensitivity.middle">
        <source>Middle</source>
        <translation>Middle</translation>
    </message>
    <message id="devices.settings.alarms.motion_detection.schedule">
        <source>Schedule</source>
        <translation>Schedule</translation>
    </message>
    <message id="devices.settings.alarms.motion_detection.send_email">
        <source>Send email</source>
        <translation>Send email</translation>
    </message>
    <message id="devices.settings.alarms.motion_detection.start_recording">
        <source>Start recording</source>
        <translation>Start recording</translation>
    </message>
    <message id="devices.settings.cloud_information">
        <source>Cloud information</source>
        <translation>Cloud information</translation>
    </message>
    <message id="devices.settings.cloud_information.cloud_driver_series">
        <source>Cloud driver series</source>
        <translation>Cloud driver series</translation>
    </message>
    <message id="devices.settings.cloud_information.cloud_firmware">
        <source>Cloud firmware</source>
        <translation>Cloud firmware</translation>
    </message>
    <message id="devices.settings.cloud_information.cloud_protocol_version">
        <source>Cloud protocol version</source>
        <translation>Cloud protocol version</translation>
    </message>
    <message id="devices.settings.cloud_information.device_using_latest_cloud_driver">
        <source>Device using latest cloud driver</source>
        <translation>Device using latest cloud driver</translation>
    </message>
    <message id="devices.settings.cloud_information.device_using_outdated_cloud_driver">
        <source>Device using outdated cloud driver</source>
        <translation>Device using outdated cloud driver</translation>
    </message>
    <message id="devices.settings.config.general_error">
        <source>General error</source>
        <translation>General error</translation>
    </message>
    <message id="devices.settings.config.read_config_error">
        <source>Read config error</source>
        <translation>Read config error</translation>
    </message>
    <message id="devices.settings.config.reboot_required">
        <source>Reboot required</source>
        <translation>Reboot required</translation>
    </message>
    <message id="devices.settings.config.write_config_error">
        <source>Write config error</source>
        <translation>Write config error</translation>
    </message>
    <message id="devices.settings.config.write_config_success">
        <source>Write config success</source>
        <translation>Write config success</translation>
    </message>
    <message id="devices.settings.device_address_hint">
        <source>Device address hint</source>
        <translation>Device address hint</translation>
    </message>
    <message id="devices.settings.device_address_w_colon">
        <source>Device address:</source>
        <translation>Device address:</translation>
    </message>
    <message id="devices.settings.device_login_w_colon">
        <source>Device login:</source>
        <translation>Device login:</translation>
    </message>
    <message id="devices.settings.device_model">
        <source>Device model</source>
        <translation>Device model</translation>
    </message>
    <message id="devices.settings.device_name_w_colon">
        <source>Device name:</source>
        <translation>Device name:</translation>
    </message>
    <message id="devices.settings.device_password_w_colon">
        <source>Device password:</source>
        <translation>Device password:</translation>
    </message>
    <message id="devices.settings.device_status">
        <source>Device status</source>
        <translation>Device status</translation>
    </message>
    <message id="devices.settings.general_settings">
        <source>General settings</source>
        <translation>General settings</translation>
    </message>
    <message id="devices.settings.general_settings.play_video">
        <source>Play video</source>
        <translation>Play video</translation>
    </message>
    <message id="devices.settings.maintenance">
        <source>Maintenance</source>
        <translation>Maintenance</translation>
    </message>
    <message id="devices.settings.maintenance.firmware_upgrade">
        <source>Firmware upgrade</source>
        <translation>Firmware upgrade</translation>
    </message>
    <message id="devices.settings.maintenance.service">
        <source>Service</source>
        <translation>Service</translation>
    </message>
    <message id="devices.settings.maintenance.service.reboot">
        <source>Reboot</source>
        <translation>Reboot</translation>
    </message>
    <message id="devices.settings.maintenance.service.reboot.reboot_device_now">
        <source>Reboot device now</source>
        <translation>Reboot device now</translation>
    </message>
    <message id="devices.settings.maintenance.service.restore_defaults">
        <source>Restore defaults</source>
        <translation>Restore defaults</translation>
    </message>
    <message id="devices.settings.maintenance.service.restore_defaults.restore_defaults_now">
        <source>Restore defaults now</source>
        <translation>Restore defaults now</translation>
    </message>
    <message id="devices.settings.networking.dhcp">
        <source>DHCP</source>
        <translation>DHCP</translation>
    </message>
    <message id="devices.settings.networking.ip_range_w_colon">
        <source>Ip range:</source>
        <translation>Ip range:</translation>
    </message>
    <message id="devices.settings.networking.network_settings">
        <source>Network settings</source>
        <translation>Network settings</translation>
    </message>
    <message id="devices.settings.networking.searching_free_ip">
        <source>Searching free ip</source>
        <translation>Searching free ip</translation>
    </message>
    <message id="devices.settings.networking.set_static_ip">
        <source>Set static ip</source>
        <translation>Set static ip</translation>
    </message>
    <message id="devices.settings.networking.wifi_settings">
        <source>Wifi settings</source>
        <translation>Wifi settings</translation>
    </message>
    <message id="devices.settings.networking.wifi_settings.available_networks">
        <source>Available networks</source>
        <translation>Available networks</translation>
    </message>
    <message id="devices.settings.networking.wifi_settings.enable_wifi">
        <source>Enable wifi</source>
        <translation>Enable wifi</translation>
    </message>
    <message id="devices.settings.operating_mode">
        <source>Operating mode</source>
        <translation>Operating mode</translation>
    </message>
    <message id="devices.settings.operating_mode.playback_channels_info">
        <source>Playback channels info</source>
        <translation>Playback channels info</translation>
    </message>
    <message id="devices.settings.operating_mode.select">
        <source>Select</source>
        <translation>Select</translation>
    </message>
    <message id="devices.settings.recording">
        <source>Recording</source>
        <translation>Recording</translation>
    </message>
    <message id="devices.settings.recording.events.alarm">
        <source>Alarm</source>
        <translation>Alarm</translation>
    </message>
    <message id="devices.settings.recording.events.motion">
        <source>Motion</source>
        <translation>Motion</translation>
    </message>
    <message id="devices.settings.recording.events.regular">
        <source>Regular</source>
        <translation>Regular</translation>
    </message>
    <message id="devices.settings.recording.mode">
        <source>Mode</source>
        <translation>Mode</translation>
    </message>
    <message id="devices.settings.recording.mode.disabled">
        <source>Disabled</source>
        <translation>Disabled</translation>
    </message>
    <message id="devices.settings.recording.mode.manual">
        <source>Manual</source>
        <translation>Manual</translation>
    </message>
    <message id="devices.settings.recording.mode.schedule">
        <source>Schedule</source>
        <translation>Schedule</translation>
    </message>
    <message id="devices.settings.recording.schedule1">
        <source>Schedule1</source>
        <translation>Schedule1</translation>
    </message>
    <message id="devices.settings.recording.schedule2">
        <source>Schedule2</source>
        <translation>Schedule2</translation>
    </message>
    <message id="devices.settings.recording.schedule3">
        <source>Schedule3</source>
        <translation>Schedule3</translation>
    </message>
    <message id="devices.settings.recording.schedule4">
        <source>Schedule4</source>
        <translation>Schedule4</translation>
    </message>
    <message id="devices.settings.std.accn">
        <source>Account</source>
        <translation>Account</translation>
    </message>
    <message id="devices.settings.std.address">
        <source>Address</source>
        <translation>Address</translation>
    </message>
    <message id="devices.settings.std.birthday">
        <source>Birthday</source>
        <translation>Birthday</translation>
    </message>
    <message id="devices.settings.std.cert_type">
        <source>Cert type</source>
        <translation>Cert type</translation>
    </message>
    <message id="devices.settings.std.city">
        <source>City</source>
        <translation>City</translation>
    </message>
    <message id="devices.settings.std.database">
        <source>Database</source>
        <translation>Database</translation>
    </message>
    <message id="devices.settings.std.gender">
        <source>Gender</source>
        <translation>Gender</translation>
    </message>
    <message id="devices.settings.std.ic">
        <source>IC</source>
        <translation>IC</translation>
    </message>
    <message id="devices.settings.std.id">
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message id="devices.settings.std.id_number">
        <source>Id number</source>
        <translation>Id number</translation>
    </message>
    <message id="devices.settings.std.lists.vip">
        <source>VIP list</source>
        <translation>VIP list</translation>
    </message>
    <message id="devices.settings.std.lists.white">
        <source>White</source>
        <translation>White</translation>
    </message>
    <message id="devices.settings.std.name">
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message id="devices.settings.std.nation">
        <source>Nation</source>
        <translation>Nation</translation>
    </message>
    <message id="devices.settings.std.note">
        <source>Note</source>
        <translation>Note</translation>
    </message>
    <message id="devices.settings.std.phone_number">
        <source>Phone number</source>
        <translation>Phone number</translation>
    </message>
    <message id="devices.settings.std.photo">
        <source>Photo</source>
        <translation>Photo</translation>
    </message>
    <message id="devices.settings.std.records.delete_confirmation">
        <source>Delete confirmation</source>
        <translation>Delete confirmation</translation>
    </message>
    <message id="devices.settings.std.reg_time">
        <source>Reg time</source>
        <translation>Reg time</translation>
    </message>
    <message id="devices.settings.std.type">
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message id="devices.settings.storage">
        <source>Storage</source>
        <translation>Storage</translation>
    </message>
    <message id="devices.settings.storage.disk">
        <source>Disk</source>
        <translation>Disk</translation>
    </message>
    <message id="devices.settings.storage.format">
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message id="devices.settings.storage.formatting">
        <source>Formatting</source>
        <translation>Formatting</translation>
    </message>
    <message id="devices.settings.storage.free_space">
        <source>Free space</source>
        <translation>Free space</translation>
    </message>
    <message id="devices.settings.storage.gb">
        <source>GB</source>
        <translation>GB</translation>
    </message>
    <message id="devices.settings.storage.partition">
        <source>Partition</source>
        <translation>Partition</translation>
    </message>
    <message id="devices.settings.storage.status">
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message id="devices.settings.storage.status.error">
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message id="devices.settings.storage.status.ok">
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
    <message id="devices.settings.storage.status.storage_not_found">
        <source>Storage not found</source>
        <translation>Storage not found</translation>
    </message>
    <message id="devices.settings.storage.storage_management">
        <source>Storage management</source>
        <translation>Storage management</translation>
    </message>
    <message id="devices.settings.storage.total_space">
        <source>Total space</source>
        <translation>Total space</translation>
    </message>
    <message id="devices.settings.timezone">
        <source>Timezone</source>
        <translation>Timezone</translation>
    </message>
    <message id="devices.settings.timezone.date">
        <source>Date</source>
        <translation>Date</translation>
    </message>
    <message id="devices.settings.timezone.detect_timezone">
        <source>Detect timezone</source>
        <translation>Detect timezone</translation>
    </message>
    <message id="devices.settings.timezone.ntp_server">
        <source>NTP server</source>
        <translation>NTP server</translation>
    </message>
    <message id="devices.settings.timezone.time">
        <source>Time</source>
        <translation>Time</translation>
    </message>
    <message id="devices.settings.timezone.time_settings">
        <source>Time settings</source>
        <translation>Time settings</translation>
    </message>
    <message id="devices.settings.timezone.timezone_gmt">
        <source>GMT</source>
        <translation>GMT</translation>
    </message>
    <message id="devices.settings.timezone.timezone_gmt_m_0100">
        <source>GMT-01:00</source>
        <translation>GMT-01:00</translation>
    </message>
    <message id="devices.settings.timezone.timezone_gmt_m_0200">
        <source>GMT-02:00</source>
        <translation>GMT-02:00</translation>
    </message>
    <message id="devices.settings.timezone.timezone_gmt_m_0300">
        <source>GMT-03:00</source>
        <translation>GMT-03:00</translation>
    </message>
    <message id="devices.settings.timezone.timezone_gmt_m_0330">
        <source>GMT-03:30</source>
        <translation>GMT-03:30</translation>
    </message>
    <message id="devices.settings.timezone.timezone_gmt_m_0400">
        <source>GMT-04:00</source>
        <translation>GMT-04:00</translation>
    </message>
    <message id="devices.settings.timezone.timezone_gmt_m_0430">
        <source>GMT-04:30</source>
        <translation>GMT-04:30</translation>
    </message>
    <message id="devices.settings.timezone.timezone_gmt_m_0500">
        <source>GMT-05:00</source>
        <translation>GMT-05:00</translation>
    </message>
    <message id="devices.settings.timezone.timezone_gmt_m_0600">
        <source>GMT-06:00</source>
        <translation>GMT-06:00</translation>
    </message>
    <message id="devices.settings.timezone.timezone_gmt_m_0700">
        <source>GMT-07:00</source>
        <translation>GMT-07:00</translation>
    </message>
    <message id="devices.settings.timezone.timezone_gmt_m_0800">
        <source>GMT-08:00</source>
        <translation>GMT-08:00</translation>
    </message>
    <message id="devices.settings.timezone.timezone_gmt_m_0900">
        <source>GMT-09:00</source>
        <translation>GMT-09:00</translation>
    </message>
    <message id="devices.settings.timezone.timezone_gmt_m_1000">
        <source>GMT-10:00</source>
        <translation>GMT-10:00</translation>
    </message>
    <message id="devices.settings.timezone.timezone_gmt_m_1100">
        <source>GMT-11:00</source>
        <translation>GMT-11:00</translation>
    </message>
    <message id="devices.settings.timezone.timezone_gmt_m_1200">
        <source>GMT-12:00</source>
        <translation>GMT-12:00</translation>
    </message>
    <message id="devices.settings.timezone.timezone_gmt_p_0100">
        <source>GMT+01:00</source>
        <translation>GMT+01:00</translation>
    </message>
    <message id="devices.settings.timezone.timezone_gmt_p_0200">
        <source>GMT+02:00</source>
        <translation>GMT+02:00</translation>
    </message>
    <message id="devices.settings.timezone.timezone_gmt_p_0300">
        <source>GMT+03:00</source>
        <translation>GMT+03:00</translation>
    </message>
    <message id="devices.settings.timezone.timezone_gmt_p_0400">
        <source>GMT+04:00</source>
        <translation>GMT+04:00</translation>
    </message>
    <message id="devices.settings.timezone.timezone_gmt_p_0430">
        <source>GMT+04:30</source>
        <translation>GMT+04:30</translation>
    </message>
    <message id="devices.settings.timezone.timezone_gmt_p_0500">
        <source>GMT+05:00</source>
        <translation>GMT+05:00</translation>
    </message>
    <message id="devices.settings.timezone.timezone_gmt_p_0530">
        <source>GMT+05:30</source>
        <translation>GMT+05:30</translation>
    </message>
    <message id="devices.settings.timezone.timezone_gmt_p_0545">
        <source>GMT+05:45</source>
        <translation>GMT+05:45</translation>
    </message>
    <message id="devices.settings.timezone.timezone_gmt_p_0600">
        <source>GMT+06:00</source>
        <translation>GMT+06:00</translation>
    </message>
    <message id="devices.settings.timezone.timezone_gmt_p_0630">
        <source>GMT+06:30</source>
        <translation>GMT+06:30</translation>
    </message>
    <message id="devices.settings.timezone.timezone_gmt_p_0700">
        <source>GMT+07:00</source>
        <translation>GMT+07:00</translation>
    </message>
    <message id="devices.settings.timezone.timezone_gmt_p_0800">
        <source>GMT+08:00</source>
        <translation>GMT+08:00</translation>
    </message>
    <message id="devices.settings.timezone.timezone_gmt_p_0900">
        <source>GMT+09:00</source>
        <translation>GMT+09:00</translation>
    </message>
    <message id="devices.settings.timezone.timezone_gmt_p_0930">
        <source>GMT+09:30</source>
        <translation>GMT+09:30</translation>
    </message>
    <message id="devices.settings.timezone.timezone_gmt_p_1000">
        <source>GMT+10:00</source>
        <translation>GMT+10:00</translation>
    </message>
    <message id="devices.settings.timezone.timezone_gmt_p_1100">
        <source>GMT+11:00</source>
        <translation>GMT+11:00</translation>
    </message>
    <message id="devices.settings.timezone.timezone_gmt_p_1200">
        <source>GMT+12:00</source>
        <translation>GMT+12:00</translation>
    </message>
    <message id="devices.settings.timezone.timezone_gmt_p_1300">
        <source>GMT+13:00</source>
        <translation>GMT+13:00</translation>
    </message>
    <message id="devices.settings.timezone.use_dst">
        <source>Use dst</source>
        <translation>Use dst</translation>
    </message>
    <message id="devices.settings.timezone.use_ntp">
        <source>Use ntp</source>
        <translation>Use ntp</translation>
    </message>
    <message id="devices.settings.users">
        <source>Users</source>
        <translation>Users</translation>
    </message>
    <message id="devices.settings.video_settings">
        <source>Video settings</source>
        <translation>Video settings</translation>
    </message>
    <message id="devices.settings.video_settings.camera_names">
        <source>Camera names</source>
        <translation>Camera names</translation>
    </message>
    <message id="devices.settings.video_settings.camera_names.camera">
        <source>Camera</source>
        <translation>Camera</translation>
    </message>
    <message id="devices.settings.video_settings.camera_names.name">
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message id="devices.settings.video_settings.digital_channels">
        <source>Digital channels</source>
        <translation>Digital channels</translation>
    </message>
    <message id="devices.settings.video_settings.digital_channels.all_cameras">
        <source>All cameras</source>
        <translation>All cameras</translation>
    </message>
    <message id="devices.settings.video_settings.digital_channels.camera">
        <source>Camera</source>
        <translation>Camera</translation>
    </message>
    <message id="devices.settings.video_settings.digital_channels.channel">
        <source>Channel</source>
        <translation>Channel</translation>
    </message>
    <message id="devices.settings.video_settings.digital_channels.protocol">
        <source>Protocol</source>
        <translation>Protocol</translation>
    </message>
    <message id="devices.settings.video_settings.digital_channels.search_local_devices">
        <source>Search local devices</source>
        <translation>Search local devices</translation>
    </message>
    <message id="devices.settings.video_settings.digital_channels.status">
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message id="devices.settings.video_settings.digital_channels.status.error">
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message id="devices.settings.video_settings.digital_channels.status.none">
        <source>None</source>
        <translation>None</translation>
    </message>
    <message id="devices.settings.video_settings.digital_channels.status.ok">
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
    <message id="devices.settings.video_settings.digital_channels.stream">
        <source>Stream</source>
        <translation>Stream</translation>
    </message>
    <message id="devices.settings.video_settings.digital_channels.stream.mainstream">
        <source>Mainstream</source>
        <translation>Mainstream</translation>
    </message>
    <message id="devices.settings.video_settings.digital_channels.stream.substream">
        <source>Substream</source>
        <translation>Substream</translation>
    </message>
    <message id="devices.settings.wifi.wifi_name">
        <source>Wifi name</source>
        <translation>Wifi name</translation>
    </message>
    <message id="devices.view_settings">
        <source>View settings</source>
        <translation>View settings</translation>
    </message>
    <message id="gui.elements.calendar.day_week">
        <source>Day week</source>
        <translation>Day week</translation>
    </message>
    <message id="gui.elements.calendar.days.all">
        <source>All</source>
        <translation>All</translation>
    </message>
    <message id="gui.elements.calendar.days.friday_long">
        <source>Friday long</source>
        <translation>Friday long</translation>
    </message>
    <message id="gui.elements.calendar.days.friday_short">
        <source>Friday short</source>
        <translation>Friday short</translation>
    </message>
    <message id="gui.elements.calendar.days.monday_long">
        <source>Monday long</source>
        <translation>Monday long</translation>
    </message>
    <message id="gui.elements.calendar.days.monday_short">
        <source>Monday short</source>
        <translation>Monday short</translation>
    </message>
    <message id="gui.elements.calendar.days.saturday_long">
        <source>Saturday long</source>
        <translation>Saturday long</translation>
    </message>
    <message id="gui.elements.calendar.days.saturday_short">
        <source>Saturday short</source>
        <translation>Saturday short</translation>
    </message>
    <message id="gui.elements.calendar.days.sunday_long">
        <source>Sunday long</source>
        <translation>Sunday long</translation>
    </message>
    <message id="gui.elements.calendar.days.sunday_short">
        <source>Sunday short</source>
        <translation>Sunday short</translation>
    </message>
    <message id="gui.elements.calendar.days.thursday_long">
        <source>Thursday long</source>
        <translation>Thursday long</translation>
    </message>
    <message id="gui.elements.calendar.days.thursday_short">
        <source>Thursday short</source>
        <translation>Thursday short</translation>
    </message>
    <message id="gui.elements.calendar.days.tuesday_long">
        <source>Tuesday long</source>
        <translation>Tuesday long</translation>
    </message>
    <message id="gui.elements.calendar.days.tuesday_short">
        <source>Tuesday short</source>
        <translation>Tuesday short</translation>
    </message>
    <message id="gui.elements.calendar.days.wednesday_long">
        <source>Wednesday long</source>
        <translation>Wednesday long</translation>
    </message>
    <message id="gui.elements.calendar.days.wednesday_short">
        <source>Wednesday short</source>
        <translation>Wednesday short</translation>
    </message>
    <message id="gui.elements.monitor">
        <source>Monitor</source>
        <translation>Monitor</translation>
    </message>
    <message id="gui.elements.monitor.add_to_monitor">
        <source>Add to monitor</source>
        <translation>Add to monitor</translation>
    </message>
    <message id="gui.elements.monitor.play_on_monitor">
        <source>Play on monitor</source>
        <translation>Play on monitor</translation>
    </message>
    <message id="gui.elements.playback.archive_duration">
        <source>Archive duration</source>
        <translation>Archive duration</translation>
    </message>
    <message id="gui.elements.playback.download_stages.converting">
        <source>Converting</source>
        <translation>Converting</translation>
    </message>
    <message id="gui.elements.playback.download_stages.downloading">
        <source>Downloading</source>
        <translation>Downloading</translation>
    </message>
    <message id="gui.elements.playback.download_stages.fault">
        <source>Fault</source>
        <translation>Fault</translation>
    </message>
    <message id="gui.elements.playback.download_stages.finished">
        <source>Finished</source>
        <translation>Finished</translation>
    </message>
    <message id="gui.elements.playback.export_archive_error">
        <source>Export archive error</source>
        <translation>Export archive error</translation>
    </message>
    <message id="gui.elements.playback.timeline.titles.from_w_colon">
        <source>From:</source>
        <translation>From:</translation>
    </message>
    <message id="gui.elements.playback.timeline.titles.to_w_colon">
        <source>To:</source>
        <translation>To:</translation>
    </message>
    <message id="user.credentials.confirm_new_password">
        <source>Confirm new password</source>
        <translation>Confirm new password</translation>
    </message>
    <message id="user.credentials.confirm_new_password_w_colon">
        <source>Confirm new password:</source>
        <translation>Confirm new password:</translation>
    </message>
    <message id="user.credentials.current_password">
        <source>Current password</source>
        <translation>Current password</translation>
    </message>
    <message id="user.credentials.errors.current_password_is_incorrect">
        <source>Current password is incorrect</source>
        <translation>Current password is incorrect</translation>
    </message>
    <message id="user.credentials.errors.passwords_do_not_match">
        <source>Passwords do not match</source>
        <translation>Passwords do not match</translation>
    </message>
    <message id="user.credentials.login">
        <source>Login</source>
        <translation>Login</translation>
    </message>
    <message id="user.credentials.login_w_colon">
        <source>Login:</source>
        <translation>Login:</translation>
    </message>
    <message id="user.credentials.new_password">
        <source>New password</source>
        <translation>New password</translation>
    </message>
    <message id="user.credentials.new_password_w_colon">
        <source>New password:</source>
        <translation>New password:</translation>
    </message>
    <message id="user.credentials.password">
        <source>Password</source>
        <translation>Password</translation>
    </message>
    <message id="user.credentials.password_w_colon">
        <source>Password:</source>
        <translation>Password:</translation>
    </message>
    <message id="user.gender.female">
        <source>Female</source>
        <translation>Female</translation>
    </message>
    <message id="user.gender.male">
        <source>Male</source>
        <translation>Male</translation>
    </message>
    <message id="user.gender.not_defined">
        <source>Not defined</source>
        <translation>Not defined</translation>
    </message>
    <message id="wizards.common.awaiting_wizard_interrupt">
        <source>Awaiting wizard interrupt</source>
        <translation>Awaiting wizard interrupt</translation>
    </message>
    <message id="wizards.common.interrupt_request">
        <source>Interrupt request</source>
        <translation>Interrupt request</translation>
    </message>
    <message id="wizards.pc.scan_qr_code_to_add_the_device">
        <source>Scan qr code to add the device</source>
        <translation>Scan qr code to add the device</translation>
    </message>
    <message id="wizards.pc.text1">
        <source>Text1</source>
        <translation>Text1</translation>
    </message>
    <message id="wizards.pc.text2">
        <source>Text2</source>
        <translation>Text2</translation>
    </message>
    <message id="wizards.pc.text3">
        <source>Text3</source>
        <translation>Text3</translation>
    </message>
    <message id="wizards.pc.text4">
        <source>Text4</source>
        <translation>Text4</translation>
    </message>
    <message id="wizards.smartwizard">
        <source>Smartwizard</source>
        <translation>Smartwizard</translation>
    </message>
    <message id="wizards.smartwizard.hints.change_device_password">
        <source>Change device password</source>
        <translation>Change device password</translation>
    </message>
    <message id="wizards.smartwizard.hints.change_device_password_request">
        <source>Change device password request</source>
        <translation>Change device password request</translation>
    </message>
    <message id="wizards.smartwizard.hints.date_and_time">
        <source>Date and time</source>
        <translation>Date and time</translation>
    </message>
    <message id="wizards.smartwizard.hints.date_and_time_request">
        <source>Date and time request</source>
        <translation>Date and time request</translation>
    </message>
    <message id="wizards.smartwizard.hints.device_search">
        <source>Device search</source>
        <translation>Device search</translation>
    </message>
    <message id="wizards.smartwizard.hints.digital_channels">
        <source>Digital channels</source>
        <translation>Digital channels</translation>
    </message>
    <message id="wizards.smartwizard.hints.digital_channels_request">
        <source>Digital channels request</source>
        <translation>Digital channels request</translation>
    </message>
    <message id="wizards.smartwizard.hints.firmware_upgrade">
        <source>Firmware upgrade</source>
        <translation>Firmware upgrade</translation>
    </message>
    <message id="wizards.smartwizard.hints.motion_detection">
        <source>Motion detection</source>
        <translation>Motion detection</translation>
    </message>
    <message id="wizards.smartwizard.hints.operating_mode">
        <source>Operating mode</source>
        <translation>Operating mode</translation>
    </message>
    <message id="wizards.smartwizard.hints.operating_mode_request">
        <source>Operating mode request</source>
        <translation>Operating mode request</translation>
    </message>
    <message id="wizards.smartwizard.hints.recording_settings">
        <source>Recording settings</source>
        <translation>Recording settings</translation>
    </message>
    <message id="wizards.smartwizard.hints.recording_settings_request">
        <source>Recording settings request</source>
        <translation>Recording settings request</translation>
    </message>
    <message id="wizards.smartwizard.hints.reset_settings">
        <source>Reset settings</source>
        <translation>Reset settings</translation>
    </message>
    <message id="wizards.smartwizard.hints.select_devices">
        <source>Select devices</source>
        <translation>Select devices</translation>
    </message>
    <message id="wizards.smartwizard.hints.set_static_ip">
        <source>Set static ip</source>
        <translation>Set static ip</translation>
    </message>
    <message id="wizards.smartwizard.hints.set_static_ip_request">
        <source>Set static ip request</source>
        <translation>Set static ip request</translation>
    </message>
    <message id="wizards.smartwizard.hints.storage_management">
        <source>Storage management</source>
        <translation>Storage management</translation>
    </message>
    <message id="wizards.smartwizard.mode.nvr_with_cameras">
        <source>Nvr with cameras</source>
        <translation>Nvr with cameras</translation>
    </message>
    <message id="wizards.smartwizard.mode.only_cameras">
        <source>Only cameras</source>
        <translation>Only cameras</translation>
    </message>
    <message id="wizards.smartwizard.stages.awaiting_device_to_be_ready">
        <source>Awaiting device to be ready</source>
        <translation>Awaiting device to be ready</translation>
    </message>
    <message id="wizards.smartwizard.stages.change_device_password">
        <source>Change device password</source>
        <translation>Change device password</translation>
    </message>
    <message id="wizards.smartwizard.stages.date_and_time">
        <source>Date and time</source>
        <translation>Date and time</translation>
    </message>
    <message id="wizards.smartwizard.stages.device_search">
        <source>Device search</source>
        <translation>Device search</translation>
    </message>
    <message id="wizards.smartwizard.stages.digital_channels">
        <source>Digital channels</source>
        <translation>Digital channels</translation>
    </message>
    <message id="wizards.smartwizard.stages.digital_channels.analog_camera">
        <source>Analog camera</source>
        <translation>Analog camera</translation>
    </message>
    <message id="wizards.smartwizard.stages.firmware_upgrade">
        <source>Firmware upgrade</source>
        <translation>Firmware upgrade</translation>
    </message>
    <message id="wizards.smartwizard.stages.motion_detection">
        <source>Motion detection</source>
        <translation>Motion detection</translation>
    </message>
    <message id="wizards.smartwizard.stages.motion_detection.settings_motion_detection">
        <source>Settings motion detection</source>
        <translation>Settings motion detection</translation>
    </message>
    <message id="wizards.smartwizard.stages.operating_mode">
        <source>Operating mode</source>
        <translation>Operating mode</translation>
    </message>
    <message id="wizards.smartwizard.stages.ready">
        <source>Ready</source>
        <translation>Ready</translation>
    </message>
    <message id="wizards.smartwizard.stages.ready.final_text">
        <source>Final text</source>
        <translation>Final text</translation>
    </message>
    <message id="wizards.smartwizard.stages.recording_settings">
        <source>Recording settings</source>
        <translation>Recording settings</translation>
    </message>
    <message id="wizards.smartwizard.stages.recording_settings.all_day_recording">
        <source>All day recording</source>
        <translation>All day recording</translation>
    </message>
    <message id="wizards.smartwizard.stages.recording_settings.only_motion">
        <source>Only motion</source>
        <translation>Only motion</translation>
    </message>
    <message id="wizards.smartwizard.stages.reset_settings">
        <source>Reset settings</source>
        <translation>Reset settings</translation>
    </message>
    <message id="wizards.smartwizard.stages.select_devices">
        <source>Select devices</source>
        <translation>Select devices</translation>
    </message>
    <message id="wizards.smartwizard.stages.set_static_ip">
        <source>Set static ip</source>
        <translation>Set static ip</translation>
    </message>
    <message id="wizards.smartwizard.stages.storage_management">
        <source>Storage management</source>
        <translation>Storage management</translation>
    </message>
    <message id="Add cloud account (nt)">
        <source>Add cloud account</source>
        <translation>Add cloud account</translation>
    </message>
    <message id="BAD CREDENTIAL(nt)">
        <source>BAD CREDENTIAL</source>
        <translation>BAD CREDENTIAL</translation>
    </message>
    <message id="DISABLED USER(nt)">
        <source>DISABLED USER</source>
        <translation>DISABLED USER</translation>
    </message>
    <message id="Email (nt):">
        <source>Email:</source>
        <translation>Email:</translation>
    </message>
    <message id="INVALID API KEY(nt)">
        <source>INVALID API KEY</source>
        <translation>INVALID API KEY</translation>
    </message>
    <message id="Local devices (nt)">
        <source>Local devices</source>
        <translation>Local devices</translation>
    </message>
    <message id="MY DEVICES (nt)">
        <source>MY DEVICES</source>
        <translation>MY DEVICES</translation>
    </message>
    <message id="NOT ACTIVATED USER(nt)">
        <source>NOT ACTIVATED USER</source>
        <translation>NOT ACTIVATED USER</translation>
    </message>
    <message id="UNKNOWN ERROR(nt)">
        <source>UNKNOWN ERROR</source>
        <translation>UNKNOWN ERROR</translation>
    </message>
    <message id="USER NOT EXIST(nt)">
        <source>USER NOT EXIST</source>
        <translation>USER NOT EXIST</translation>
    </message>
    <message id="Zentravo Cloud (nt)">
        <source>Zentravo Cloud</source>
        <translation>Zentravo Cloud</translation>
    </message>
    <message id="Select folder">
        <source>Select folder</source>
        <translation>Select folder</translation>
    </message>
    <message id="Filter">
        <source>Filter</source>
        <translation>Filter</translation>
    </message>
    <message id="IP:">
        <source>IP:</source>
        <translation>IP:</translation>
    </message>
</context>
</TS>
