"""What a picture of the screen shows of the main window's list page."""
import re

from PIL import Image, ImageChops

WHITE_RUN = re.compile(rb"\xff{120,}")  # the list box is wider than any other white area


def list_box(picture):
    """The list box as (left, top, right, bottom): the tallest stack of
    white runs of one width, the rows' text and highlight left out."""
    grey = picture.convert("L").point(lambda v: 255 if v == 255 else 0)
    width, height = grey.size
    data = grey.tobytes()
    best, stack = None, None
    for y in range(height):
        runs = {(m.start() - y * width, m.end() - y * width) for m in WHITE_RUN.finditer(data, y * width, (y + 1) * width)}
        if stack and stack[0] in runs:
            stack = (stack[0], stack[1], y + 1)
        else:
            stack = None
            for run in runs:
                stack = (run, y, y + 1)
                break
        if stack and (best is None or stack[2] - stack[1] > best[3] - best[1]):
            best = (stack[0][0], stack[1], stack[0][1], stack[2])
    return best


def list_page_drawn_in_place(before_path, after_path):
    """None when the picture after rows were added shows the list box where
    it was, with the rows painted at its top and the button row under it as
    it was; otherwise what is wrong."""
    before, after = Image.open(before_path).convert("RGB"), Image.open(after_path).convert("RGB")
    was = list_box(before)
    now = list_box(after)
    if was is None or was[3] - was[1] < 100:
        return f"no list box in the picture before the rows: {was}"
    if now is None or (now[0], now[2], now[3]) != (was[0], was[2], was[3]):
        return f"the list box moved or changed size: {was} before, {now} after"
    if now[1] - was[1] < 30:
        return f"no rows painted at the top of the list box (white from {now[1]}, box from {was[1]})"
    below = (0, was[3] + 2, before.width, min(before.height, was[3] + 60))
    changed = ImageChops.difference(before.crop(below), after.crop(below)).getbbox()
    if changed:
        return f"the button row under the list box changed at {changed} (of the strip {below})"
    return None
