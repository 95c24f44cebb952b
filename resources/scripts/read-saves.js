// Program's world of a tab: asks the movie's frames for its saves (see
// movie-helper.js); the number of answers the program gets.
// config: { request, movie, topDeclares }
return window.orvixReadSaves ? window.orvixReadSaves(config.request, config.movie, config.topDeclares) : 0;
