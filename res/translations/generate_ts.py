#!/usr/bin/env python3
"""Writes lang_<code>.ts for every language of lang.dat from the text ids in ids.txt and
plain_ids.txt. English texts come from ENGLISH or are derived from the id; other languages
carry their own text where TRANSLATIONS has one and the English text otherwise.

The build runs it: generate_ts.py OUTPUT_FOLDER (the .ts files are not kept in the tree; this
script and its tables are their one source)."""
import os
import re
import sys
from xml.sax.saxutils import escape

ENGLISH = {
    'gui.elements.time_period.begin_hour': 'begin hour',
    'gui.elements.time_period.begin_minute': 'begin minute',
    'gui.elements.time_period.end_hour': 'end hour',
    'gui.elements.time_period.end_minute': 'end minute',
    'devices.settings.std.selected': 'Selected',
    'gui.elements.scroll_up': 'Scroll up',
    'gui.elements.scroll_down': 'Scroll down',
    'gui.elements.scroll_left': 'Scroll left',
    'gui.elements.scroll_right': 'Scroll right',
    'devices.firmware.errors.device_information_pending':
        'The device information is still being read. Try again when it is shown.',
    'devices.getUserDatabase': 'Loading the person database...',
    'devices.getUserDatabase.error': 'The person database could not be read.',
    'devices.addPersonToUserDatabase.error': 'The device did not add the person.',
    'devices.editPersonInUserDatabase.error': 'The device did not change the person.',
    'devices.deletePersonFromUserDatabase.error': 'The device did not delete the persons.',
    'devices.settings.std.card_number_changed':
        'The card number of a saved person cannot be changed. To give the person another number, '
        'delete the person and add them again.',
    'devices.firmware.errors.device_silent': 'The device stopped reporting the upgrade: it failed.',
    'devices.settings.config.field_refused': 'Nothing was saved: %1 is not valid.',
    'devices.settings.users.no_further_login':
        'The device allows no further login. Close another connection to it, then try again.',
    'devices.settings.users.password_unconfirmed':
        'The device did not confirm the new password in time and may still take it. The client keeps '
        'the current password; if it no longer opens the device, use the new one.',
    'devices.settings.std.photo_file_too_large': 'The file is larger than 2 MB.',
    'devices.settings.std.photo_not_a_picture': 'The file is not a picture.',
    'devices.settings.std.page': 'Page %1',
    'devices.settings.std.add_person': 'Add a person',
    'devices.settings.std.edit_person': 'Edit the selected person',
    'devices.settings.std.delete_persons': 'Delete the selected persons',
    'gui.elements.playback.export_errors.no_room': 'no room where the file is written (the disk is full)',
    'gui.elements.playback.export_errors.already_running':
        'an export is running already; wait for its end or stop it, then try again',
    'gui.elements.playback.export_errors.folder_not_writable':
        'the export folder cannot be made or written (read-only or no permission)',
    'gui.elements.playback.export_errors.path_too_long':
        "the export folder's path is too long for this device (choose a shorter one)",
    'devices.settings.std.collapse_panel': 'Close the side panel',
    'devices.settings.std.select_row': 'Select %1',
    'devices.settings.std.persons_table': 'Persons',
    'devices.settings.std.list_kind': 'List',
    'devices.settings.std.sort_by': 'Sort by %1',
    'devices.settings.std.records.delete_confirmation': 'Delete the selected persons from the device?',
    'gui.elements.calendar.days.monday_short': 'Mon',
    'gui.elements.calendar.days.tuesday_short': 'Tue',
    'gui.elements.calendar.days.wednesday_short': 'Wed',
    'gui.elements.calendar.days.thursday_short': 'Thu',
    'gui.elements.calendar.days.friday_short': 'Fri',
    'gui.elements.calendar.days.saturday_short': 'Sat',
    'gui.elements.calendar.days.sunday_short': 'Sun',
    'devices.settings.storage.format_confirmation': 'Format this disk? Every recording on it is lost.',
    'common.buttons.show': 'Show',
    'common.buttons.hide': 'Hide',
    'devices.settings.cloud_information.show_qr_code': 'Show the QR code',
    'devices.settings.cloud_information.hide_qr_code': 'Hide the QR code',
    'devices.settings.maintenance.service.reboot.confirmation': 'Restart this device now? Its video stops until it is back.',
    'devices.settings.maintenance.service.restore_defaults.confirmation': 'Restore the factory settings of this device? Its configuration and its password are lost.',
    'devices.settings.not_offered': 'This device does not offer this setting.',
    'common.buttons.ok': 'OK',
    'common.buttons.ptz': 'PTZ',
    'common.buttons.mic': 'Microphone',
    'ToolTip.ExportPlayback': 'Export',
    'common.buttons.wizard_next': 'Next',
    'common.buttons.wizard_prev': 'Back',
    'gui.elements.timeline.earlier': 'Earlier',
    'devices.add_device.search_in_lan': 'Search in LAN',
    'gui.elements.timeline.later': 'Later',
    'common.messages.titles.info': 'Information',
    'common.messages.photos.make_snapshot.failed': 'Could not save the snapshot.',
    'common.messages.photos.make_snapshot.folder_not_made': 'The folder cannot be made',
    'common.messages.photos.make_snapshot.no_picture': 'The window shows no picture.',
    'common.messages.upgrade_available_notifications': 'A new version of Zentravo is available. Download it now?',
    'common.units.seconds.short_form': 's',
    'common.menu.vantorel': 'Firmware tool',
    'app.settings.required_restart_request': 'The application must restart to change the language. Restart now?',
    'app.settings.hardware_acceleration': 'Hardware acceleration',
    'app.settings.auto_run_wizard': 'Start the setup wizard at start-up',
    'app.settings.auto_run_video': 'Start live video at start-up',
    'app.settings.prefer_high_quality': 'Prefer high-quality video',
    'app.settings.snapshots_dir_w_colon': 'Snapshots folder:',
    'app.errors.initialization_error': 'Initialization error',
    'connection.method.dns': 'DNS',
    'connection.method.dns_w_colon': 'DNS:',
    'connection.method.ip_address': 'IP address',
    'connection.method.ip_address_w_colon': 'IP address:',
    'connection.method.mac_address': 'MAC address',
    'connection.errors.offline': 'Device is offline',
    'connection.errors.cancelled': 'Ended: the client is closing',
    'devices.search.number_of_devices_count': 'Devices found: %1',
    'devices.search.search_timeout_w_colon': 'Search time:',
    'devices.settings.storage.gb': 'GB',
    'devices.settings.std.ic': 'IC',
    'devices.settings.std.id': 'ID',
    'devices.settings.std.accn': 'Account',
    'devices.settings.networking.dhcp': 'DHCP',
    'devices.settings.timezone.ntp_server': 'NTP server',
    'devices.settings.timezone.timezone_gmt': 'GMT',
    'devices.settings.std.lists.vip': 'VIP list',
    'devices.add_device.select_device_model.4_cameras': '4 cameras',
    'devices.add_device.select_device_model.8_cameras': '8 cameras',
    'common.messages.not_available_yet': 'This is not part of this build yet.',
    'common.messages.page_not_available': 'This page is not part of this build yet.',
    'devices.errors.device_already_added': 'The device tree already holds this device:',
    'devices.errors.devices_already_added': 'The device tree already holds these devices:',
    'devices.errors.item_gone': 'This item is no longer in the list; nothing was changed.',
    'common.buttons.add_window': 'Add video window',
    'wizards.pc.text1': 'Check the devices you want to add to your device tree.',
    'wizards.pc.text2': 'The device answers on the network and accepts its login.',
    'wizards.pc.text3': 'The device does not answer on the network. Check its address with the edit button.',
    'wizards.pc.text4': 'The device does not accept the login. Check its user name and password with the edit button.',
    'common.messages.fwtool_missing': 'The firmware tool was not found: %1',
    'wizards.smartwizard': 'Setup wizard',
    'wizards.smartwizard.mode.nvr_with_cameras': 'Recorder with cameras',
    'wizards.smartwizard.mode.only_cameras': 'Cameras only',
    'wizards.common.awaiting_wizard_interrupt': 'Waiting for the wizard\'s work on the devices to end...',
    'wizards.common.interrupt_request': 'Interrupt the setup wizard?',
    'wizards.smartwizard.stages.device_search': 'Searching for devices',
    'devices.settings.networking.errors.bad_address':
        'Every address is four numbers from 0 to 255 separated by dots.',
    'devices.settings.networking.errors.bad_mask': 'The mask must be a network mask, such as 255.255.255.0.',
    'devices.settings.networking.errors.range_outside_network':
        'The address range must lie in the gateway\'s network.',
    'devices.settings.networking.errors.gateway_outside_network':
        'The gateway must lie in the network of the device\'s address.',
    'devices.settings.networking.errors.range_order':
        'The first address of the range must not be greater than the last.',
    'wizards.smartwizard.static_ip.range_first': 'First address of the range',
    'wizards.smartwizard.static_ip.range_last': 'Last address of the range',
    'wizards.smartwizard.static_ip.dns_first': 'First DNS server',
    'wizards.smartwizard.static_ip.dns_second': 'Second DNS server',
    'wizards.smartwizard.operating_mode.mode': 'Operating mode %1',
    'devices.settings.networking.set_static_ip': 'Set static IP',
    'devices.settings.networking.ip_range_w_colon': 'IP range:',
    'wizards.smartwizard.hints.operating_mode_request':
        'Check the operating mode the recorder is to run: each mode grants its channels at the resolutions '
        'shown. A recorder restarts when its mode changes.',
    'wizards.smartwizard.hints.set_static_ip_request':
        'Every checked device gets a free address of this range, with this gateway, mask and DNS servers. '
        'The devices restart afterwards.',
    'wizards.smartwizard.stages.awaiting_device_to_be_ready': 'Waiting for the devices to answer',
    'wizards.smartwizard.stages.set_static_ip': 'Set static IP',
    'wizards.smartwizard.stages.motion_detection.settings_motion_detection': 'Setting motion detection',
    'wizards.smartwizard.hints.device_search':
        'The wizard searches the network for new devices and logs in to each one it finds.',
    'wizards.smartwizard.hints.select_devices':
        'Check the devices to set up: a recorder and its cameras, or cameras only. Then press Next.',
    'wizards.smartwizard.hints.firmware_upgrade': 'The devices get the newest firmware.',
    'wizards.smartwizard.hints.reset_settings': 'The devices go back to their factory settings.',
    'wizards.smartwizard.hints.operating_mode': 'Choose the operating mode of the recorder.',
    'wizards.smartwizard.hints.set_static_ip': 'The devices get fixed addresses in your network.',
    'wizards.smartwizard.hints.change_device_password': 'Choose a new password for the devices.',
    'wizards.smartwizard.hints.date_and_time': 'Set the date, time and time zone of the devices.',
    'wizards.smartwizard.hints.storage_management': 'The disks of the devices are formatted.',
    'wizards.smartwizard.hints.digital_channels': 'Choose which camera each channel of the recorder shows.',
    'wizards.smartwizard.hints.change_device_password_request':
        'Type the new password of the checked devices twice: 1 to 31 letters, digits or signs, no ";". '
        'The rest of the setup, the device list and the QR codes use it.',
    'wizards.smartwizard.hints.date_and_time_request':
        'Choose the time zone of the checked devices. With NTP on they set their clocks themselves; '
        'with NTP off they take the date and time given here.',
    'wizards.smartwizard.hints.digital_channels_request':
        'Choose the camera of each digital channel of the recorder and name its channels. '
        'Select a row to see its picture.',
    'wizards.smartwizard.stages.ready.not_supported':
        'Not every device could do these stages: %1. Those devices keep what they had, their password '
        'too, and their codes carry it.',
    'wizards.smartwizard.stages.ready.final_text':
        'The devices are set up and in the device list. Scan each code with the mobile application '
        'to add its device there too.',
    'wizards.smartwizard.hints.recording_settings_request':
        'Choose how every camera of the checked devices records.',
    'wizards.smartwizard.hints.recording_settings': 'Choose when the devices record.',
    'wizards.smartwizard.hints.motion_detection': 'Motion detection is switched on for every camera.',
    'devices.firmware.stages.setting_static_ip': 'Setting static IP',
    'devices.firmware.stages.setting_dhcp': 'Setting DHCP',
    'connection.errors.bad_credentials': 'Wrong user name or password',
    'name@example.com': 'name@example.com',
    'NOT ACTIVATED USER(nt)': 'This cloud account is not activated yet.',
    'USER NOT EXIST(nt)': 'There is no cloud account with this e-mail address.',
    'BAD CREDENTIAL(nt)': 'The e-mail address or the password is wrong.',
    'UNKNOWN ERROR(nt)': 'The cloud service could not sign you in. Try again later.',
    'INVALID API KEY(nt)': 'The cloud service does not accept this program (client key).',
    'DISABLED USER(nt)': 'This cloud account is disabled.',
    'The cloud account %1 could not be opened (nt)': 'The cloud account %1 could not be opened. Try again later.',
    'The folder %1 could not be opened (nt)': 'The folder %1 could not be opened. Open it again to try again.',
    'Select folder': 'Select folder',
    'Filter': 'Filter',
    'IP:': 'IP:',
}

TRANSLATIONS = {
    'de': {
        'common.buttons.ok': 'OK', 'common.buttons.cancel': 'Abbrechen', 'common.buttons.yes': 'Ja',
        'common.buttons.no': 'Nein', 'common.buttons.delete': 'Löschen', 'common.buttons.apply': 'Übernehmen',
        'common.buttons.close': 'Schließen', 'common.buttons.upgrade': 'Aktualisieren',
        'common.buttons.on': 'Ein', 'common.buttons.off': 'Aus', 'common.buttons.copy': 'Kopieren',
        'common.buttons.paste': 'Einfügen', 'common.messages.titles.info': 'Information',
        'common.messages.titles.error': 'Fehler', 'common.messages.titles.confirmation': 'Bestätigung',
        'app.settings.language': 'Sprache', 'app.settings.hardware_acceleration': 'Hardwarebeschleunigung',
        'app.settings.auto_run_wizard': 'Einrichtungsassistent beim Start öffnen',
        'app.settings.auto_run_video': 'Live-Video beim Start zeigen',
        'app.settings.prefer_high_quality': 'Hohe Videoqualität bevorzugen',
        'app.settings.snapshots_dir_w_colon': 'Ordner für Schnappschüsse:',
        'app.settings.required_restart_request':
            'Zum Wechsel der Sprache muss die Anwendung neu starten. Jetzt neu starten?',
        'devices.search.search_timeout_w_colon': 'Suchdauer:', 'common.units.seconds.short_form': 's',
        'Select folder': 'Ordner wählen',
    },
    'ru': {
        'common.buttons.ok': 'ОК', 'common.buttons.cancel': 'Отмена', 'common.buttons.yes': 'Да',
        'common.buttons.no': 'Нет', 'common.buttons.delete': 'Удалить', 'common.buttons.apply': 'Применить',
        'common.buttons.close': 'Закрыть', 'app.settings.language': 'Язык',
        'common.messages.titles.error': 'Ошибка', 'common.messages.titles.confirmation': 'Подтверждение',
    },
}


def english(text_id):
    if text_id in ENGLISH:
        return ENGLISH[text_id]
    if '(nt)' in text_id:
        return text_id.replace('(nt)', '').replace(' :', ':').strip()
    last = text_id.split('.')[-1]
    match = re.match(r'timezone_gmt_([mp])_(\d\d)(\d\d)$', last)
    if match:
        return 'GMT%s%s:%s' % ('-' if match.group(1) == 'm' else '+', match.group(2), match.group(3))
    colon = last.endswith('_w_colon')
    words = last[:-len('_w_colon')] if colon else last
    text = words.replace('_', ' ').strip()
    text = text[:1].upper() + text[1:]
    return text + (':' if colon else '')


def main(out_dir):
    here = os.path.dirname(os.path.abspath(__file__))
    ids = [line.strip() for line in open(os.path.join(here, 'ids.txt'), encoding='utf-8') if line.strip()]
    ids += [line.rstrip('\n') for line in open(os.path.join(here, 'plain_ids.txt'), encoding='utf-8')
            if line.strip()]
    codes = [line.split()[0] for line in open(os.path.join(here, '..', 'lang.dat'), encoding='utf-8')
             if line.strip()]
    os.makedirs(out_dir, exist_ok=True)
    for code in codes:
        own = TRANSLATIONS.get(code, {})
        with open(os.path.join(out_dir, 'lang_%s.ts' % code), 'w', encoding='utf-8') as out:
            out.write('<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n')
            out.write('<TS version="2.1" language="%s">\n<context>\n    <name></name>\n' % code)
            for text_id in ids:
                text = own.get(text_id, english(text_id))
                out.write('    <message id="%s">\n        <source>%s</source>\n        <translation>%s</translation>\n'
                          '    </message>\n' % (escape(text_id, {'"': '&quot;'}), escape(english(text_id)),
                                              escape(text)))
            out.write('</context>\n</TS>\n')


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__)))
