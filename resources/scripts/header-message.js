// Header page, program's world: a header message read back through the
// page's own JSON, without a parser of our own.
// config: the message as posted, { id, top }
return config.top === true ? { id: String(config.id) } : {};
