"""What a screenshot of Pelmora must show to be readable: measured from its
pixels, with xterm's own print-out of the screen to say where each run of
text stands and which cells share one style.

A run's background is its commonest colour. Every other pixel of a run in
one style is that background blended with the text's colour (anti-aliased
edges), so the one farthest from the background is the colour the terminal
really drew the text in, bold brightening and all."""

import re
from collections import Counter

from xwd_image import contrast

TEXT = 4.5     # body text against its background (WCAG's AA level)
CONTROL = 3.0  # a control's extent against what surrounds it (WCAG's non-text level)
APART = 1.5    # two states of a control that must not be taken for each other


class Grid:
    """Where the cells of a columns x rows screen are in its picture."""

    def __init__(self, image, cells, border):
        self.image, self.cells, self.border = image, cells, border
        self.lines = ["".join(ch for ch, _ in row) for row in cells]
        self.rows, self.columns = len(cells), len(cells[0])
        width, height = image.width - 2 * border, image.height - 2 * border
        if width % self.columns or height % self.rows:
            raise ValueError(f"a {image.width} x {image.height} picture is no grid of "
                             f"{self.columns} x {self.rows} cells")
        self.cell_width, self.cell_height = width // self.columns, height // self.rows

    def pixels(self, column, row, count=1):
        return self.image.region(self.border + column * self.cell_width, self.border + row * self.cell_height,
                                 count * self.cell_width, self.cell_height)

    def colours(self, column, row, count=1):
        """Background and foreground of a run of cells (foreground None when
        the run holds nothing but its background)."""
        counts = Counter(self.pixels(column, row, count))
        background = counts.most_common(1)[0][0]
        others = [colour for colour in counts if colour != background]
        return background, max(others, key=lambda c: contrast(c, background)) if others else None

    def words(self):
        """Every run of non-blank characters in one style with a letter or a
        digit in it: (text, column, row)."""
        for row, cells in enumerate(self.cells):
            column = 0
            while column < self.columns:
                end = column
                while (end < self.columns and not cells[end][0].isspace()
                       and cells[end][1] == cells[column][1]):
                    end += 1
                text = self.lines[row][column:end]
                if any(ch.isalnum() for ch in text):
                    yield text, column, row
                column = max(end, column + 1)

    def find(self, text, nth=0):
        """The column and row of a text on the screen."""
        found = [(m.start(), row) for row, line in enumerate(self.lines)
                 for m in re.finditer(re.escape(text), line)]
        if len(found) <= nth:
            raise LookupError(f"{text!r} is not on the screen")
        return found[nth]

    def cells_of(self, character):
        return [(m.start(), row) for row, line in enumerate(self.lines)
                for m in re.finditer(re.escape(character), line)]


def every_word_readable(grid):
    """Each word's text against its own background; the failures."""
    failures = []
    for text, column, row in grid.words():
        background, ink = grid.colours(column, row, len(text))
        ratio = contrast(background, ink) if ink else 1.0
        if ratio < TEXT:
            failures.append(f"{text!r} at {column},{row}: {_rgb(ink)} on {_rgb(background)} is {ratio:.2f}:1, "
                            f"below {TEXT}:1")
    return failures


def lowest_word_contrast(grid):
    ratios = []
    for text, column, row in grid.words():
        background, ink = grid.colours(column, row, len(text))
        ratios.append((contrast(background, ink) if ink else 1.0, text))
    return min(ratios) if ratios else None


def backgrounds_apart(grid, first, second, minimum, why):
    """The backgrounds of two texts on the screen differ by a contrast of at
    least minimum; the failures."""
    a = grid.colours(*grid.find(first), len(first))[0]
    b = grid.colours(*grid.find(second), len(second))[0]
    ratio = contrast(a, b)
    if ratio < minimum:
        return [f"{why}: {first!r} on {_rgb(a)} and {second!r} on {_rgb(b)} are {ratio:.2f}:1 apart, "
                f"below {minimum}:1"]
    return []


def scroll_bar_distinct(grid, text_word, thumb="█", track="░"):
    """A scroll bar whose thumb shows on its track and whose track is not
    taken for the text beside it; the failures."""
    thumbs, tracks = grid.cells_of(thumb), grid.cells_of(track)
    if not thumbs or not tracks:
        return [f"no scroll bar ({thumb} and {track}) on the screen"]
    thumb_colour = grid.colours(*thumbs[0])[0]
    track_background, track_ink = grid.colours(*tracks[0])
    text_background, text_ink = grid.colours(*grid.find(text_word), len(text_word))
    failures = []
    ratio = contrast(thumb_colour, track_background)
    if ratio < CONTROL:
        failures.append(f"the thumb {_rgb(thumb_colour)} on its track {_rgb(track_background)} is {ratio:.2f}:1, "
                        f"below {CONTROL}:1")
    apart = max(contrast(track_background, text_background),
                contrast(track_ink, text_ink) if track_ink and text_ink else 1.0)
    if apart < APART:
        failures.append(f"the track ({_rgb(track_ink)} on {_rgb(track_background)}) is {apart:.2f}:1 from the text "
                        f"({_rgb(text_ink)} on {_rgb(text_background)}), below {APART}:1")
    return failures


def _rgb(colour):
    return "#%02x%02x%02x" % colour if colour else "nothing"
