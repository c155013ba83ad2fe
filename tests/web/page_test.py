"""colorpanel-web in a real headless Chromium: the built program on the
example PPD, driven through its page as a person drives it.

    page_test.py PROGRAM PLUGIN PPD

With COLORPANEL_WEB_SCREENSHOTS=FOLDER it also writes the README's pictures
(panel.png, window.png, panel-ja.png) into FOLDER."""
import base64
import os
import signal
import sys
import unittest

from selenium.common.exceptions import ElementClickInterceptedException
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

from webprogram import WebProgram, chromium, wait_until

PROGRAM, PLUGIN, PPD = sys.argv[1:4]
del sys.argv[1:4]


class PageTest(unittest.TestCase):
    language = "en-US"
    args = []

    @classmethod
    def setUpClass(cls):
        cls.browser_context = chromium(cls.language)
        cls.browser = cls.browser_context.__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.browser_context.__exit__(None, None, None)

    def setUp(self):
        self.program = WebProgram(PROGRAM, ["--ppd", PPD, "--plugin", PLUGIN, *self.args])
        self.browser.get(self.program.url)
        wait_until(lambda: self.control("colorModeMatrix#0"), what="the panel")

    def tearDown(self):
        status, out, err = self.program.stop()
        self.assertEqual(status, 0, err)

    # What the page shows.
    def control(self, name):
        found = self.browser.find_elements(By.CSS_SELECTOR, '[data-name="%s"]' % name)
        return found[0] if found else None

    def lp(self):
        return self.browser.find_element(By.ID, "lp").text

    def summary(self):
        terms = self.browser.find_elements(By.CSS_SELECTOR, "#summary dt")
        values = self.browser.find_elements(By.CSS_SELECTOR, "#summary dd")
        return {t.text: v.text for t, v in zip(terms, values)}

    def messages(self):
        return [p.text for p in self.browser.find_elements(By.CSS_SELECTOR, ".messages p")]

    def window_title(self):
        dialog = self.browser.find_element(By.ID, "window")
        return self.browser.find_element(By.ID, "window-title").text if dialog.get_attribute("open") is not None else None

    def settled(self):
        """Waits until every request the page sent is answered."""
        wait_until(lambda: self.browser.find_element(By.ID, "sheet").get_attribute("aria-busy")
                   == "false", what="the page to settle")

    def picture(self, name, around, margin=16):
        """The page around the element, its shadow included, as a PNG."""
        box = around.rect
        shot = self.browser.execute_cdp_cmd("Page.captureScreenshot", {"format": "png", "clip": {
            "x": max(box["x"] - margin, 0), "y": max(box["y"] - margin, 0),
            "width": box["width"] + 2 * margin, "height": box["height"] + 2 * margin, "scale": 1}})
        with open(os.path.join(os.environ["COLORPANEL_WEB_SCREENSHOTS"], name), "wb") as out:
            out.write(base64.b64decode(shot["data"]))

    def act(self, name):
        self.control(name).click()
        self.settled()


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
        self.assertTrue(self.lp().startswith("lp -o "))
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
        self.assertIn("marked QXColorRenderStyle: Standard -> Vivid", self.messages())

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

    def test_refused_change_shows_the_message_and_springs_back(self):
        self.act("tonerSavingButton")
        self.assertTrue(self.control("tonerSavingButton").is_selected())
        self.act("colorModeMatrix#2")
        self.assertIn("refused QXControl=Graph: conflicts with QXOutputMode=True", self.messages())
        self.assertTrue(self.control("colorModeMatrix#0").is_selected())
        self.assertFalse(self.control("colorModeMatrix#2").is_selected())
        self.assertIn("QXControl=Auto", self.lp())

    def test_other_options_change_disables_the_halftone_check_box(self):
        self.act("colorAdvancedButton")
        self.act("alwaysPrinterHalftoneButton")
        self.act("advancedSettingOkButton")
        self.assertIn("QXAlwaysPrnHT=True", self.lp())
        Select(self.browser.find_element(By.ID, "o-QXResolution")).select_by_value("GRADATION")
        self.settled()
        self.assertIn("told the panel QXAlwaysPrnHT=False", self.messages())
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
        self.assertEqual(out.strip().splitlines()[-1], shown)
        self.assertIn("QXOutputMode=True", shown)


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


class JapaneseByBrowser(JapaneseTexts, PageTest):
    language = "ja"

    def test_accept_language_marks_the_page_japanese(self):
        self.assertEqual(self.browser.execute_script("return document.documentElement.lang"), "ja")


if __name__ == "__main__":
    unittest.main()
