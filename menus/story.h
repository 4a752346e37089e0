// SPDX-License-Identifier: GPL-3.0-or-later
// The story's picture pages, as data the scene and its tests read.
#pragma once

// The picture behind a page.
enum StoryPicture {
    STORY_NO_PICTURE, STORY_OP1, STORY_OP2, STORY_OP3, STORY_OP4, STORY_OP5,
    STORY_BADED, STORY_ED1, STORY_ED2, STORY_ED3,
};

// One page: its picture and the lines of its sheet, first to last
// (last below first: no lines).
struct StoryPage { StoryPicture picture; int first_line, last_line; };

// Chapter 0: the opening; 1 to 6: the losing ending; 7: the ending.
int story_page_count(int chapter);
// Page `page` of that set; from one past the last page on, no lines.
StoryPage story_page(int chapter, int page);
