"""colorpanel-web in a real headless Chromium: the built program on the
example PPD, driven through its page as a person drives it, on a desktop, a
phone and at 200 % zoom, in both schemes, checked by axe-core as well.

    page_test.py PROGRAM PLUGIN PPD

With COLORPANEL_WEB_SCREENSHOTS=FOLDER it also writes the README's pictures
(panel.png, window.png, panel-ja.png, narrow.png) into FOLDER; with
COLORPANEL_WEB_SCREEN_CHECKS=FOLDER, the page on every small screen it checks."""
import base64
import os
import signal
import sys
import unittest

from selenium.common.exceptions import ElementClickInterceptedException
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

from webprogram import BrowserPage, WebProgram, wait_until

PROGRAM, PLUGIN, PPD = sys.argv[1:4]
del sys.argv[1:4]

ADJUSTED_HALFTONE = ("Always Use Printer Halftone changed from On to Off to go with Print Quality "
                     "600 dpi, Fine Gradation.")

# Screens as (CSS width, height, device pixels per CSS pixel): two phones, and
# a 1280 x 800 desktop at 200 % zoom.
SMALL_SCREENS = [(360, 740, 1), (390, 844, 1), (640, 400, 2)]

# Whether the page scrolls sideways, and where a window's OK and Cancel
# are: on screen, not covered, inside a window that scrolls one way only.
LAYOUT_SCRIPT = """
const page = document.documentElement.scrollWidth > innerWidth;
const dialog = document.getElementById("window");
const reachable = (name) => {
  const button = document.querySelector(`[data-name="${name}"]`);
  const box = button.getBoundingClientRect();
  const hit = document.elementFromPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2);
  return box.left >= 0 && box.top >= 0 && box.right <= innerWidth && box.bottom <= innerHeight
    && hit !== null && hit.closest("button") === button;
};
const window_ = dialog.open ? dialog.getBoundingClientRect() : null;
return {
  pageScrollsSideways: page,
  windowScrollsSideways: dialog.open && dialog.scrollWidth > dialog.clientWidth,
  windowOnScreen: !window_ || (window_.left >= 0 && window_.right <= innerWidth
    && window_.top >= 0 && window_.bottom <= innerHeight),
  reachable: arguments[0].filter(reachable),
};
"""


class PageTest(BrowserPage):
    PROGRAM = PROGRAM
    args = []

    def program_args(self):
        return ["--ppd", PPD, "--plugin", PLUGIN, *self.args]

    def picture(self, name, around, margin=16):
        """The page around the element, its shadow included, as a PNG."""
        box = around.rect
        shot = self.browser.execute_cdp_cmd("Page.captureScreenshot", {"format": "png", "clip": {
            "x": max(box["x"] - margin, 0), "y": max(box["y"] - margin, 0),
            "width": box["width"] + 2 * margin, "height": box["height"] + 2 * margin, "scale": 1}})
        with open(os.path.join(os.environ["COLORPANEL_WEB_SCREENSHOTS"], name), "wb") as out:
            out.write(base64.b64decode(shot["data"]))

    def screen(self, width, height, scale):
        self.browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": scale, "mobile": False})

    def layout(self, *buttons):
        return self.browser.execute_script(LAYOUT_SCRIPT, list(buttons))

    def shot(self, name, folder_variable="COLORPANEL_WEB_SCREEN_CHECKS"):
        """The whole screen as a PNG, for a person to look at or for the README."""
        folder = os.environ.get(folder_variable)
        if folder:
            shot = self.browser.execute_cdp_cmd("Page.captureScreenshot", {"format": "png"})
            with open(os.path.join(folder, name), "wb") as out:
                out.write(base64.b64decode(shot["data"]))

    def focused(self):
        return self.browser.switch_to.active_element.get_attribute("data-name")


ENGLISH = {
    "tag": "en",
    "names": {"cmykInputProfilePopupButton": "CMYK Input Profile",
              "cmykLinkProfilePopupButton": "CMYK Device Link Profile",
              "cmykProfileMatrix": "CMYK Source",
              "colorMatchPrecisionSlider": "Color Matching Precision"},
    "stops": ["Fast", "Normal", "Fine"],
    "ended": "colorpanel-web has ended; nothing here is applied any more.",
    "placeholders": ["QUEUE", "FILE"],
    "refused": "Color Mode cannot be Graphic Pro with Toner Saving On.",
    "refusedRows": ["Color Mode", "Toner Saving"],
    "refusedInWindow": "Color Matching Task cannot be Create Profile with Rendering Intent Saturation.",
    "elsewhere": "Changed in another tab or window; this page now shows those settings.",
    "started": "As started: Color Mode changed from Graphic Pro to Auto Color to go with "
               "Toner Saving On.",
}
JAPANESE = {
    "tag": "ja",
    "names": {"cmykInputProfilePopupButton": "CMYK入力プロファイル",
              "cmykLinkProfilePopupButton": "CMYKデバイスリンクプロファイル",
              "cmykProfileMatrix": "CMYKソース",
              "colorMatchPrecisionSlider": "カラーマッチングの精度"},
    "stops": ["速度優先", "標準", "精細"],
    "ended": "colorpanel-web は終了しました。このページで操作しても、もう反映されません。",
    "placeholders": ["キュー名", "ファイル"],
    "refused": "「トナー節約」が「オン」のときは、「カラーモード」を「グラフィックプロ」にできません。",
    "refusedRows": ["カラーモード", "トナー節約"],
    "refusedInWindow": "「レンダリングインテント」が「彩度」のときは、「カラーマッチングの処理」を「プロファイル作成」にできません。",
    "elsewhere": "別のタブまたはウィンドウで設定が変更されたため、その内容を表示しています。",
    "started": "起動時の設定について: 「トナー節約」が「オン」のため、「カラーモード」を「グラフィックプロ」から「自動カラー」に変更しました。",
}


class EnglishPage(PageTest):
    def test_main_panel_drawn_with_its_controls_and_states(self):
        radios = [self.control("colorModeMatrix#%d" % i) for i in range(4)]
        self.assertEqual([r.is_selected() for r in radios], [True, False, False, False])
        labels = [r.find_element(By.XPATH, "..").text for r in radios]
        self.assertEqual(labels, ["Auto Color", "Office Color", "Graphic Pro", "Grayscale"])
        self.assertFalse(self.control("officeColorDetailButton").is_enabled())
        self.assertFalse(self.control("graphicProDetailButton").is_enabled())
        self.assertTrue(self.control("colorAdvancedButton").is_enabled())
        self.assertFalse(self.control("tonerSavingButton").is_selected())
        # Hidden controls are not drawn.
        self.assertIsNone(self.control("MulTonerSavingPopupButton"))
        self.assertIsNone(self.control("tonerSaving100Button"))
        calibration = Select(self.control("customCalibrationPopupButton"))
        self.assertEqual([o.text for o in calibration.options],
                         ["Off", "Calibration Curve 1", "Calibration Curve 2", "Calibration Curve 3"])
        self.assertEqual(calibration.first_selected_option.text, "Off")
        self.assertEqual(self.summary()["Color Mode"], "Auto Color")
        self.assertIn("-o QXControl=Auto", self.lp())
        # A PPD alone names no queue and no file: the command says where they go.
        self.assertTrue(self.lp().startswith("lp -d QUEUE -o "))
        self.assertTrue(self.lp().endswith(" FILE"))
        # Nothing to save to or go back to without a queue.
        self.assertEqual([b.text for b in self.browser.find_elements(By.TAG_NAME, "button")
                          if b.is_displayed()],
                         ["Office Color Details...", "Graphic Pro Details...", "Advanced Settings...",
                          "Default", "Copy", "Close"])
        if os.environ.get("COLORPANEL_WEB_SCREENSHOTS"):
            self.picture("panel.png", self.browser.find_element(By.ID, "sheet"))

    def test_office_color_window_ok_commits_a_pick(self):
        self.act("colorModeMatrix#1")
        self.assertIn("QXControl=Office", self.lp())
        self.act("officeColorDetailButton")
        self.assertEqual(self.window_title(), "Office Color Details")
        # The panel behind the window takes no input.
        with self.assertRaises(ElementClickInterceptedException):
            self.control("colorModeMatrix#0").click()
        Select(self.control("rgbColorSettingPopupButton")).select_by_visible_text("Vivid")
        self.settled()
        self.assertNotIn("QXColorRenderStyle=Vivid", self.lp())
        self.act("officeColorDetailOkButton")
        self.assertIsNone(self.window_title())
        self.assertIn("QXColorRenderStyle=Vivid", self.lp())
        self.assertEqual(self.summary()["RGB Color Setting"], "Vivid")
        # A change that was simply taken says nothing.
        self.assertEqual(self.messages(), [])

    def test_cancel_changes_nothing(self):
        self.act("colorModeMatrix#1")
        before_lp, before_summary = self.lp(), self.summary()
        self.act("officeColorDetailButton")
        Select(self.control("colorSimurationPopupButton")).select_by_index(1)
        self.settled()
        self.act("officeColorDetailCancelButton")
        self.assertIsNone(self.window_title())
        self.assertEqual((self.lp(), self.summary()), (before_lp, before_summary))
        self.act("officeColorDetailButton")
        self.assertEqual(Select(self.control("colorSimurationPopupButton")).first_selected_option.text,
                         "None")

    def test_other_options_change_disables_the_halftone_check_box(self):
        self.act("colorAdvancedButton")
        self.act("alwaysPrinterHalftoneButton")
        self.act("advancedSettingOkButton")
        self.assertIn("QXAlwaysPrnHT=True", self.lp())
        Select(self.browser.find_element(By.ID, "o-QXResolution")).select_by_value("GRADATION")
        self.settled()
        self.assertEqual(self.said(), [("adjusted", ADJUSTED_HALFTONE)])
        # Print Quality's row in the summary and its pop-up under "Other options".
        self.assertEqual(self.marked(),
                         ["Always Use Printer Halftone", "Print Quality", "Print Quality"])
        self.assertIn("QXAlwaysPrnHT=False", self.lp())
        self.act("colorAdvancedButton")
        box = self.control("alwaysPrinterHalftoneButton")
        self.assertFalse(box.is_enabled())
        self.assertFalse(box.is_selected())

    def test_keyboard_tab_space_and_escape(self):
        body = self.browser.find_element(By.TAG_NAME, "body")
        body.click()
        # Tab reaches the check box; Space toggles it.
        for _ in range(12):
            if self.browser.switch_to.active_element.get_attribute("data-name") == "tonerSavingButton":
                break
            self.browser.switch_to.active_element.send_keys(Keys.TAB)
        self.assertEqual(self.browser.switch_to.active_element.get_attribute("data-name"),
                         "tonerSavingButton")
        self.browser.switch_to.active_element.send_keys(Keys.SPACE)
        self.settled()
        self.assertIn("QXOutputMode=True", self.lp())
        # The focus stays where it was after the page is redrawn.
        self.assertEqual(self.browser.switch_to.active_element.get_attribute("data-name"),
                         "tonerSavingButton")
        # A window opened with the keyboard, changed, then Escape: Cancel.
        self.control("colorAdvancedButton").send_keys(Keys.SPACE)
        self.settled()
        self.assertEqual(self.window_title(), "Advanced Settings")
        self.control("blackOverPrintButton").send_keys(Keys.SPACE)
        self.settled()
        self.browser.switch_to.active_element.send_keys(Keys.ESCAPE)
        self.settled()
        self.assertIsNone(self.window_title())
        self.assertIn("QXOverPrint=True", self.lp())

    def test_enter_presses_ok_except_in_an_open_list_or_on_a_button(self):
        self.act("colorModeMatrix#1")
        self.control("officeColorDetailButton").send_keys(Keys.SPACE)
        self.settled()
        # Space opens the pop-up's list; there Enter picks and the window stays.
        picked = Select(self.control("rgbColorSettingPopupButton")).options[1].text
        self.control("rgbColorSettingPopupButton").send_keys(Keys.SPACE)
        self.browser.switch_to.active_element.send_keys(Keys.DOWN, Keys.ENTER)
        wait_until(lambda: Select(self.control("rgbColorSettingPopupButton"))
                   .first_selected_option.text == picked, what="the pick")
        self.settled()
        self.assertEqual(self.window_title(), "Office Color Details")
        # Enter again, on the closed pop-up: OK.
        self.browser.switch_to.active_element.send_keys(Keys.ENTER)
        self.settled()
        self.assertIsNone(self.window_title())
        self.assertEqual(self.summary()["RGB Color Setting"], picked)
        self.assertEqual(self.focused(), "officeColorDetailButton")
        # Enter on the window's Cancel button presses Cancel.
        self.control("officeColorDetailButton").send_keys(Keys.SPACE)
        self.settled()
        Select(self.control("rgbColorSettingPopupButton")).select_by_visible_text("Vivid")
        self.settled()
        self.control("officeColorDetailCancelButton").send_keys(Keys.ENTER)
        self.settled()
        self.assertIsNone(self.window_title())
        self.assertEqual(self.summary()["RGB Color Setting"], picked)

    def test_a_reloaded_page_shows_the_open_window(self):
        self.act("colorAdvancedButton")
        self.act("blackOverPrintButton")
        self.browser.refresh()
        wait_until(lambda: self.window_title() == "Advanced Settings", what="the window again")
        self.assertFalse(self.control("blackOverPrintButton").is_selected())
        self.act("advancedSettingOkButton")
        self.assertIn("QXOverPrint=False", self.lp())

    def test_graphic_pro_window_picture(self):
        self.act("colorModeMatrix#2")
        self.act("graphicProDetailButton")
        self.assertEqual(self.window_title(), "Graphic Pro Details")
        slider = self.control("colorMatchPrecisionSlider")
        self.assertEqual((slider.get_attribute("min"), slider.get_attribute("max"),
                          slider.get_attribute("step")), ("0", "2", "1"))
        if os.environ.get("COLORPANEL_WEB_SCREENSHOTS"):
            self.picture("window.png", self.browser.find_element(By.ID, "window"), margin=28)
        self.act("graphicProDetailCancelButton")

    def test_close_button_ends_the_program_with_the_lp_line(self):
        self.act("tonerSavingButton")
        self.browser.find_element(By.ID, "close").click()
        wait_until(lambda: self.browser.find_element(By.ID, "closed").is_displayed(), what="closed")
        shown = self.browser.find_element(By.ID, "closed-lp").text
        status, out, err = self.program.stop(sig=0)
        self.assertEqual(status, 0, err)
        self.assertEqual(out.strip().splitlines()[-1],
                         shown.replace("lp -d QUEUE ", "lp ").removesuffix(" FILE"))
        self.assertIn("QXOutputMode=True", shown)


# The detail windows as (the button that opens it, its Cancel, its OK); Graphic
# Pro is the widest and the tallest.
WINDOWS = [
    ("graphicProDetailButton", "graphicProDetailCancelButton", "graphicProDetailOkButton"),
    ("colorAdvancedButton", "advancedSettingCancelButton", "advancedSettingOkButton"),
]

# The window's tasks that show and hide its parts, as cells of its task matrix.
TASKS = {"graphicProDetailButton": [0, 1, 2, 3, 0]}


class EveryScreen:
    """What holds in every language: small screens, focus, accessible names,
    the stopped program, the print command and axe-core's findings. `words`
    holds the texts the language shows."""

    def test_small_screens_no_sideways_scrolling_and_ok_cancel_reachable(self):
        self.act("colorModeMatrix#2")
        for width, height, scale in SMALL_SCREENS:
            self.screen(width, height, scale)
            with self.subTest(screen=(width, height, scale)):
                self.assertFalse(self.layout()["pageScrollsSideways"])
                if (width, height, self.words["tag"]) == (390, 844, "en"):
                    self.shot("narrow.png", "COLORPANEL_WEB_SCREENSHOTS")
                self.shot("%s-%dx%d@%d.png" % (self.words["tag"], width, height, scale))
                for opener, cancel, ok in WINDOWS:
                    self.act(opener)
                    self.assertEqual(self.layout(cancel, ok), {
                        "pageScrollsSideways": False, "windowScrollsSideways": False,
                        "windowOnScreen": True, "reachable": [cancel, ok]})
                    self.shot("%s-%dx%d@%d-%s.png" % (self.words["tag"], width, height, scale,
                                                       opener))
                    self.act(cancel)
                    self.assertIsNone(self.window_title())

    def test_desktop_windows_fit_and_keep_their_width_whatever_the_task(self):
        self.act("colorModeMatrix#2")
        for width in (1280, 1024):
            self.screen(width, 800, 1)
            for opener, cancel, ok in WINDOWS:
                with self.subTest(width=width, window=opener):
                    self.act(opener)
                    widths = set()
                    for task in TASKS.get(opener, [None]):
                        if task is not None:
                            self.act("colorMatchingTaskMatrix#%d" % task)
                        self.assertEqual(self.layout(cancel, ok), {
                            "pageScrollsSideways": False, "windowScrollsSideways": False,
                            "windowOnScreen": True, "reachable": [cancel, ok]})
                        widths.add(self.browser.execute_script(
                            "return document.getElementById('window').getBoundingClientRect().width"))
                    self.assertEqual(len(widths), 1, widths)
                    self.act(cancel)

    def test_focus_returns_to_the_button_that_opened_the_window(self):
        # By keyboard: Space opens, Escape cancels.
        self.control("colorAdvancedButton").send_keys(Keys.SPACE)
        self.settled()
        self.assertIsNotNone(self.window_title())
        self.browser.switch_to.active_element.send_keys(Keys.ESCAPE)
        self.settled()
        self.assertIsNone(self.window_title())
        self.assertEqual(self.focused(), "colorAdvancedButton")
        # By mouse, closed with OK.
        self.act("colorModeMatrix#2")
        self.act("graphicProDetailButton")
        self.act("graphicProDetailOkButton")
        self.assertEqual(self.focused(), "graphicProDetailButton")

    def test_every_control_has_an_accessible_name(self):
        def unnamed(where):
            controls = self.browser.find_elements(By.CSS_SELECTOR, ", ".join(
                where + " " + kind for kind in ("input", "select", "button", "[role=radiogroup]")))
            return [c.get_attribute("data-name") or c.get_attribute("id") for c in controls
                    if c.is_displayed() and not c.accessible_name.strip()]
        self.act("colorModeMatrix#2")
        self.assertEqual(unnamed("#sheet"), [])
        # Behind a window the sheet is out of reach and so nameless: the window alone.
        self.act("graphicProDetailButton")
        self.assertEqual(unnamed("#window"), [])
        # Pop-ups under an unlabelled radio group are named by its cells; the
        # group and the slider by their boxes.
        names = {name: self.control(name).accessible_name for name in
                 ("cmykInputProfilePopupButton", "cmykLinkProfilePopupButton",
                  "cmykProfileMatrix", "colorMatchPrecisionSlider")}
        self.assertEqual(names, self.words["names"])
        # The slider says its stop as the summary does, and as its scale does
        # at the ends.
        slider = self.control("colorMatchPrecisionSlider")
        stops = self.words["stops"]
        self.assertEqual(slider.get_attribute("aria-valuetext"), stops[1])
        slider.send_keys(Keys.RIGHT)
        self.settled()
        self.assertEqual(self.control("colorMatchPrecisionSlider").get_attribute("aria-valuetext"),
                         stops[2])
        self.control("colorMatchPrecisionSlider").send_keys(Keys.HOME)
        self.settled()
        self.assertEqual(self.control("colorMatchPrecisionSlider").get_attribute("aria-valuetext"),
                         stops[0])

    def test_stopped_program_shows_the_ended_view_and_its_window_still_closes(self):
        self.act("tonerSavingButton")
        self.act("colorAdvancedButton")
        status, _, err = self.program.stop()
        self.assertEqual(status, 0, err)
        self.control("blackOverPrintButton").click()
        wait_until(lambda: self.browser.find_element(By.ID, "closed").is_displayed(),
                   what="the ended view")
        self.assertEqual(self.browser.find_element(By.ID, "closed-title").text, self.words["ended"])
        self.assertIn("QXOutputMode=True", self.browser.find_element(By.ID, "closed-lp").text)
        # The window says so too; its controls are off, OK and Cancel still put it away.
        self.assertEqual(self.browser.find_element(By.ID, "window-messages").text,
                         self.words["ended"])
        self.assertFalse(self.control("blackOverPrintButton").is_enabled())
        self.assertFalse(self.browser.find_element(By.ID, "sheet").is_displayed())
        self.control("advancedSettingCancelButton").click()
        self.assertIsNone(self.window_title())
        self.assertNotIn("Error", self.browser.find_element(By.TAG_NAME, "body").text)
        # And so does Escape, once the window is shown again.
        self.browser.execute_script("document.getElementById('window').showModal()")
        self.browser.switch_to.active_element.send_keys(Keys.ESCAPE)
        self.assertIsNone(self.window_title())

    def test_print_command_breaks_between_arguments_and_copies(self):
        self.screen(360, 740, 1)
        words = self.browser.find_elements(By.CSS_SELECTOR, "#lp > span")
        # Every argument on one line: as tall as a line, options with their values.
        heights = {round(word.rect["height"]) for word in words}
        self.assertEqual(len(heights), 1)
        self.assertIn("-o QXControl=Auto", [word.text for word in words])
        placeholders = [p.text for p in self.browser.find_elements(By.CSS_SELECTOR, "#lp .placeholder")]
        self.assertEqual(placeholders, self.words["placeholders"])
        self.browser.execute_cdp_cmd("Browser.grantPermissions", {
            "origin": self.program.url.rstrip("/").rsplit("/", 1)[0],
            "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        self.browser.find_element(By.ID, "copy").click()
        wait_until(lambda: self.browser.find_element(By.ID, "copy-note").text, what="copied")
        copied = self.browser.execute_async_script(
            "navigator.clipboard.readText().then(arguments[arguments.length - 1])")
        self.assertEqual(copied, self.lp())

    def test_refusal_said_with_the_ppd_texts_and_both_rows_marked(self):
        self.act("tonerSavingButton")
        self.assertEqual(self.messages(), [])
        self.act("colorModeMatrix#2")
        self.assertEqual(self.said(), [("refused", self.words["refused"])])
        self.assertEqual(self.marked(), sorted(self.words["refusedRows"]))
        self.assertTrue(self.control("colorModeMatrix#0").is_selected())
        self.assertFalse(self.control("colorModeMatrix#2").is_selected())
        self.assertIn("QXControl=Auto", self.lp())
        # The next plain change clears both.
        self.act("colorModeMatrix#1")
        self.assertEqual((self.messages(), self.marked()), ([], []))

    def test_a_window_choice_its_ok_would_refuse_is_refused_in_the_window_at_once(self):
        self.program.stop()
        self.program = WebProgram(PROGRAM, ["--ppd", PPD, "--plugin", PLUGIN, *self.args, "-o",
                                            "QXControl=Graph QXOutProfile=Photo "
                                            "QXColorRenderDict=Saturation"])
        self.browser.get(self.program.url)
        wait_until(lambda: self.control("graphicProDetailButton"), what="the panel")
        self.act("graphicProDetailButton")
        self.act("colorMatchingTaskMatrix#2")
        self.assertEqual(self.said("#window-messages"), [("refused", self.words["refusedInWindow"])])
        self.assertEqual(self.said(), [])
        concerned = self.browser.find_elements(By.CSS_SELECTOR,
                                               "#window-body .field.concerned [data-option]")
        self.assertEqual(sorted(c.get_attribute("data-option") for c in concerned),
                         ["QXColorICMS", "QXColorRenderDict"])
        self.assertTrue(self.control("colorMatchingTaskMatrix#0").is_selected())
        self.assertIsNotNone(self.window_title())
        # Once OK has taken another intent, the same choice is taken.
        Select(self.control("renderingIntentPopupButton")).select_by_index(0)
        self.settled()
        self.assertEqual(self.said("#window-messages"), [])
        self.act("graphicProDetailOkButton")
        self.act("graphicProDetailButton")
        self.act("colorMatchingTaskMatrix#2")
        self.assertEqual(self.said("#window-messages"), [])
        self.act("graphicProDetailOkButton")
        self.assertIn("QXColorICMS=CreatPro", self.lp())
        self.assertEqual(self.messages(), [])

    def test_a_second_tab_follows_a_change_made_in_the_first(self):
        first = self.browser.current_window_handle
        self.browser.switch_to.new_window("tab")
        second = self.browser.current_window_handle

        def close_second():
            self.browser.switch_to.window(second)
            self.browser.close()
            self.browser.switch_to.window(first)
        self.addCleanup(close_second)
        self.browser.get(self.program.url)
        wait_until(lambda: self.control("colorModeMatrix#0"), what="the panel in the second tab")
        self.act("colorModeMatrix#1")
        self.browser.switch_to.window(first)
        wait_until(lambda: self.control("colorModeMatrix#1").is_selected(), what="the first tab")
        self.assertEqual(self.browser.find_element(By.ID, "elsewhere").text, self.words["elsewhere"])
        self.assertIn("QXControl=Office", self.lp())
        # Its own next change takes the note away.
        self.act("colorModeMatrix#0")
        self.assertFalse(self.browser.find_element(By.ID, "elsewhere").is_displayed())

    def test_conflicting_start_up_options_are_said_on_the_first_page(self):
        self.program.stop()
        self.program = WebProgram(PROGRAM, ["--ppd", PPD, "--plugin", PLUGIN, *self.args,
                                            "-o", "QXOutputMode=True", "-o", "QXControl=Graph"])
        self.browser.get(self.program.url)
        wait_until(lambda: self.messages(), what="the start-up records")
        self.assertEqual(self.said(), [("adjusted", self.words["started"])])
        self.assertEqual(self.marked(), sorted(self.words["refusedRows"]))
        self.assertTrue(self.control("colorModeMatrix#0").is_selected())

    def test_axe_finds_nothing_serious_in_either_scheme(self):
        self.act("colorModeMatrix#2")
        for scheme in ("light", "dark"):
            self.browser.execute_cdp_cmd("Emulation.setEmulatedMedia", {
                "features": [{"name": "prefers-color-scheme", "value": scheme}]})
            for view in ("panel", "window"):
                if view == "window":
                    self.act("graphicProDetailButton")
                with self.subTest(scheme=scheme, view=view):
                    self.assertEqual(self.axe_findings(), [])
            self.act("graphicProDetailCancelButton")


class JapaneseTexts:
    """What a Japanese user sees: control titles from the panel's Japanese
    layout strings, choice texts from the PPD's Japanese translations."""

    def test_panel_controls_and_choices_in_japanese(self):
        self.assertEqual(self.browser.find_element(By.ID, "panel-name").text, "カラー")
        self.assertEqual(self.browser.find_element(By.ID, "summary-title").text, "概要")
        labels = [self.control("colorModeMatrix#%d" % i).find_element(By.XPATH, "..").text
                  for i in range(4)]
        self.assertEqual(labels, ["自動カラー", "オフィスカラー", "グラフィックプロ", "グレースケール"])
        self.assertEqual(self.control("colorAdvancedButton").text, "詳細設定...")
        self.assertEqual(self.control("tonerSavingButton").find_element(By.XPATH, "..").text, "トナー節約")
        calibration = Select(self.control("customCalibrationPopupButton"))
        self.assertEqual([o.text for o in calibration.options],
                         ["オフ", "キャリブレーションカーブ1", "キャリブレーションカーブ2",
                          "キャリブレーションカーブ3"])
        self.assertEqual(self.summary()["カラーモード"], "自動カラー")
        calibration.select_by_visible_text("キャリブレーションカーブ2")
        self.settled()
        self.assertEqual(self.summary()["カスタムキャリブレーション"], "キャリブレーションカーブ2")
        self.assertIn("-o QXTone=Curve2", self.lp())
        if os.environ.get("COLORPANEL_WEB_SCREENSHOTS"):
            self.picture("panel-ja.png", self.browser.find_element(By.ID, "sheet"))

    def test_other_options_in_japanese(self):
        quality = Select(self.browser.find_element(By.ID, "o-QXResolution"))
        label = self.browser.find_element(By.CSS_SELECTOR, 'label[for="o-QXResolution"]')
        self.assertEqual(label.text, "印刷品質")
        self.assertEqual([o.text for o in quality.options], ["600 dpi", "1200 dpi", "600 dpi 高精細階調"])
        quality.select_by_visible_text("600 dpi 高精細階調")
        self.settled()
        self.assertEqual(Select(self.browser.find_element(By.ID, "o-QXResolution"))
                         .first_selected_option.get_attribute("value"), "GRADATION")

    def test_window_in_japanese_and_escape_cancels(self):
        self.act("colorModeMatrix#1")
        self.assertEqual(self.summary()["RGBカラー設定"], "標準")
        before_lp = self.lp()
        self.act("officeColorDetailButton")
        self.assertEqual(self.window_title(), "オフィスカラーの詳細")
        self.assertEqual(self.control("officeColorDetailCancelButton").text, "キャンセル")
        style = Select(self.control("rgbColorSettingPopupButton"))
        self.assertEqual([o.text for o in style.options],
                         ["標準", "プレゼンテーション", "写真", "鮮やか", "ユーザーカラー"])
        style.select_by_visible_text("鮮やか")
        self.settled()
        self.browser.switch_to.active_element.send_keys(Keys.ESCAPE)
        self.settled()
        self.assertIsNone(self.window_title())
        self.assertEqual(self.summary()["RGBカラー設定"], "標準")
        self.assertEqual(self.lp(), before_lp)
        self.act("officeColorDetailButton")
        self.assertEqual(Select(self.control("rgbColorSettingPopupButton")).first_selected_option.text,
                         "標準")


class JapaneseByFlag(JapaneseTexts, PageTest):
    args = ["--lang", "ja"]


class EnglishEveryScreen(EveryScreen, PageTest):
    words = ENGLISH


class JapaneseEveryScreen(EveryScreen, PageTest):
    args = ["--lang", "ja"]
    words = JAPANESE


class JapaneseByBrowser(JapaneseTexts, PageTest):
    language = "ja"

    def test_accept_language_marks_the_page_japanese(self):
        self.assertEqual(self.browser.execute_script("return document.documentElement.lang"), "ja")


if __name__ == "__main__":
    unittest.main()
